// Reading what a window shows on Windows (under Wine: the test's X server),
// as a screenshot tool does: from the screen, rows bottom-up in RGBA as
// qeltest::writeRgbaPng takes them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace qeltest {

// The rectangle of the screen at (left, top), width × height pixels.
inline std::vector<uint8_t> readScreen(int left, int top, uint32_t width, uint32_t height) {
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = LONG(width);
  info.bmiHeader.biHeight = LONG(height);  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, int(width), int(height), screen, left, top, SRCCOPY);
  ::GdiFlush();
  std::vector<uint8_t> rgba(size_t{width} * height * 4);
  const auto* bgra = static_cast<const uint8_t*>(bits);
  for (size_t i = 0; bgra != nullptr && i < rgba.size(); i += 4) {
    rgba[i] = bgra[i + 2];
    rgba[i + 1] = bgra[i + 1];
    rgba[i + 2] = bgra[i];
    rgba[i + 3] = 255;
  }
  ::SelectObject(memory, previous);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return rgba;
}

// The window's client area.
inline std::vector<uint8_t> screenshotClient(HWND window, uint32_t& width, uint32_t& height) {
  RECT area{};
  ::GetClientRect(window, &area);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  width = uint32_t(area.right);
  height = uint32_t(area.bottom);
  return readScreen(origin.x, origin.y, width, height);
}

// The whole window: frame, caption and client area.
inline std::vector<uint8_t> screenshotWindow(HWND window, uint32_t& width, uint32_t& height) {
  RECT area{};
  ::GetWindowRect(window, &area);
  width = uint32_t(area.right - area.left);
  height = uint32_t(area.bottom - area.top);
  return readScreen(area.left, area.top, width, height);
}

}  // namespace qeltest
