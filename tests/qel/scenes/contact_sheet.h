// The contact sheet of the place runs: every run leaves a thumbnail of its
// screenshot beside it (a raw RGB file) and then lays out the sheet anew
// from all thumbnails there, one cell per run in the table's order (a run
// not finished yet leaves its cell dark grey), under a file lock, so that
// the runs, which finish in any order side by side, leave the whole sheet
// once the last one is done. Test code only.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/png_writer.h"

namespace gamerun {

struct ContactSheet {
  static constexpr uint32_t CELL_W = 256, CELL_H = 192, COLUMNS = 6, BORDER = 4;

  std::string folder;  // where the thumbnails and the sheet go
  std::string file;    // the sheet, in folder

  // The thumbnail of an RGBA frame given bottom-up, by box averaging.
  static std::vector<uint8_t> thumbnail(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out(size_t{CELL_W} * CELL_H * 3);
    for (uint32_t y = 0; y < CELL_H; ++y)
      for (uint32_t x = 0; x < CELL_W; ++x) {
        const uint32_t x0 = x * w / CELL_W, x1 = std::max(x0 + 1, (x + 1) * w / CELL_W);
        // Top-down rows from a bottom-up frame.
        const uint32_t y0 = y * h / CELL_H, y1 = std::max(y0 + 1, (y + 1) * h / CELL_H);
        uint32_t sum[3] = {0, 0, 0}, n = 0;
        for (uint32_t sy = y0; sy < y1; ++sy)
          for (uint32_t sx = x0; sx < x1; ++sx, ++n)
            for (int c = 0; c < 3; ++c) sum[c] += rgba[(size_t{h - 1 - sy} * w + sx) * 4 + c];
        for (int c = 0; c < 3; ++c) out[(size_t{y} * CELL_W + x) * 3 + c] = uint8_t(sum[c] / n);
      }
    return out;
  }

  // Stores run's thumbnail and lays the sheet out over runs (in order).
  void add(const std::string& run, const std::vector<uint8_t>& thumb,
           const std::vector<std::string>& runs) const {
    std::ofstream(folder + "/" + run + ".thumb", std::ios::binary)
        .write(reinterpret_cast<const char*>(thumb.data()), std::streamsize(thumb.size()));
    const int lock = ::open((folder + "/contact_sheet.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    const uint32_t rows = uint32_t((runs.size() + COLUMNS - 1) / COLUMNS);
    qeltest::PngSpec spec;
    spec.width = COLUMNS * (CELL_W + BORDER) + BORDER;
    spec.height = rows * (CELL_H + BORDER) + BORDER;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    spec.data.assign(size_t{spec.width} * spec.height * 3, 0);
    for (size_t i = 0; i < runs.size(); ++i) {
      std::ifstream in(folder + "/" + runs[i] + ".thumb", std::ios::binary);
      std::vector<uint8_t> cell((std::istreambuf_iterator<char>(in)), {});
      if (cell.size() != size_t{CELL_W} * CELL_H * 3) cell.assign(size_t{CELL_W} * CELL_H * 3, 48);
      const uint32_t cx = BORDER + uint32_t(i % COLUMNS) * (CELL_W + BORDER);
      const uint32_t cy = BORDER + uint32_t(i / COLUMNS) * (CELL_H + BORDER);
      for (uint32_t y = 0; y < CELL_H; ++y)
        std::copy_n(cell.begin() + size_t{y} * CELL_W * 3, CELL_W * 3,
                    spec.data.begin() + (size_t{cy + y} * spec.width + cx) * 3);
    }
    const std::string temp = file + ".part" + std::to_string(::getpid());
    const auto bytes = qeltest::encodePng(spec);
    std::ofstream(temp, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::rename(temp.c_str(), file.c_str());
    if (lock >= 0) ::close(lock);
  }
};

}  // namespace gamerun
