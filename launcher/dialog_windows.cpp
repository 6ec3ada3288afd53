// The launcher's dialog on Windows: dialog resource 101 of launcher.rc, run
// modelessly so that the failure line can be filled while it stays open.
//
// Its labels are Japanese. The resource asks for "MS Shell Dlg", which has
// Japanese glyphs only on a Japanese Windows; elsewhere Windows may borrow
// them from an installed Japanese font, or draw empty boxes. So the dialog
// checks the glyphs of its texts in its font and, when some are missing,
// takes an installed font that has them all, else the game's own font
// (IPA Gothic, font.ttf beside the programs) loaded for this process only.
// The title bar is drawn by the system in its own caption font.
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "launcher/dialog.h"
#include "qel/startup/startup_windows.h"

namespace launcher {
namespace {

constexpr int DIALOG_ID = 101;
constexpr int FIELD_IDS[FIELD_COUNT] = {1001, 1002, 1003};
constexpr int MESSAGE_ID = 1004;

// The game's font, as the data folder holds it, and its family name.
constexpr const wchar_t* GAME_FONT_FILE = L"font.ttf";
constexpr const wchar_t* GAME_FONT_FACE = L"IPAGothic";
// Installed Japanese fonts made for dialogs come first.
constexpr const wchar_t* PREFERRED_FACES[] = {L"Yu Gothic UI", L"Meiryo UI", L"MS UI Gothic"};

std::wstring windowText(HWND window) {
  std::wstring text(size_t(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(size_t(std::max(0, ::GetWindowTextW(window, text.data(), int(text.size())))));
  return text;
}

// Whether the font has a glyph for every character of the text.
bool hasGlyphs(HDC context, HFONT font, const std::wstring& text) {
  if (font == nullptr) return false;
  HGDIOBJ previous = ::SelectObject(context, font);
  std::vector<WORD> glyphs(text.size());
  const DWORD found = ::GetGlyphIndicesW(context, text.c_str(), int(text.size()), glyphs.data(),
                                         GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(context, previous);
  return found != GDI_ERROR &&
         std::find(glyphs.begin(), glyphs.end(), WORD(0xFFFF)) == glyphs.end();
}

int CALLBACK collectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM faces) {
  // "@" names are the same fonts turned for vertical writing.
  if (font->lfFaceName[0] != L'@')
    reinterpret_cast<std::vector<std::wstring>*>(faces)->push_back(font->lfFaceName);
  return 1;
}

// The installed families with Japanese, those made for dialogs first.
std::vector<std::wstring> japaneseFaces(HDC context) {
  LOGFONTW wanted{};
  wanted.lfCharSet = SHIFTJIS_CHARSET;
  std::vector<std::wstring> found;
  ::EnumFontFamiliesExW(context, &wanted, collectFace, reinterpret_cast<LPARAM>(&found), 0);
  std::vector<std::wstring> faces;
  for (const wchar_t* face : PREFERRED_FACES)
    if (std::find(found.begin(), found.end(), face) != found.end()) faces.push_back(face);
  for (const std::wstring& face : found)
    if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  return faces;
}

}  // namespace

struct Dialog::Widgets {
  const Launcher* launcher = nullptr;
  HWND dialog = nullptr;
  bool closed = false;
  std::string message;
  HFONT ownFont = nullptr;   // a font the dialog made for its texts
  std::wstring privateFont;  // the game's font file, when loaded for this process

  ~Widgets() {
    if (ownFont != nullptr) ::DeleteObject(ownFont);
    if (!privateFont.empty()) ::RemoveFontResourceExW(privateFont.c_str(), FR_PRIVATE, nullptr);
  }

  // The same font as the dialog's, in another family.
  static HFONT sameIn(const LOGFONTW& like, const std::wstring& face) {
    LOGFONTW font = like;
    font.lfCharSet = DEFAULT_CHARSET;
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    font.lfFaceName[std::min(face.size(), size_t(LF_FACESIZE - 1))] = L'\0';
    return ::CreateFontIndirectW(&font);
  }

  // Gives the controls a font with glyphs for all their texts, when the
  // dialog's own lacks some.
  void useJapaneseFont() {
    std::wstring texts;
    std::vector<HWND> controls;
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
      controls.push_back(c);
      texts += windowText(c);
    }
    auto current = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
    HDC context = ::GetDC(dialog);
    if (context == nullptr) return;
    LOGFONTW like{};
    if (current == nullptr || hasGlyphs(context, current, texts) ||
        ::GetObjectW(current, sizeof like, &like) == 0) {
      ::ReleaseDC(dialog, context);
      return;
    }
    HFONT chosen = nullptr;
    for (const std::wstring& face : japaneseFaces(context)) {
      chosen = sameIn(like, face);
      if (hasGlyphs(context, chosen, texts)) break;
      if (chosen != nullptr) ::DeleteObject(chosen);
      chosen = nullptr;
    }
    if (chosen == nullptr) {
      const std::wstring file = (launcher->programFolder / GAME_FONT_FILE).wstring();
      if (::AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr) > 0) {
        privateFont = file;
        chosen = sameIn(like, GAME_FONT_FACE);
        if (!hasGlyphs(context, chosen, texts) && chosen != nullptr) {
          ::DeleteObject(chosen);
          chosen = nullptr;
        }
      }
    }
    ::ReleaseDC(dialog, context);
    if (chosen == nullptr) return;  // nothing better to be had: the system's font stays
    ownFont = chosen;
    ::SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), FALSE);
    for (HWND c : controls) ::SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
  }

  std::string text(int id) const {
    HWND control = ::GetDlgItem(dialog, id);
    // Read whole, however long the text typed.
    std::wstring buffer(size_t(::GetWindowTextLengthW(control)) + 1, L'\0');
    int length = ::GetWindowTextW(control, buffer.data(), int(buffer.size()));
    buffer.resize(size_t(length > 0 ? length : 0));
    return qel::startup::utf8(buffer);
  }

  Values typed() const {
    Values values;
    for (int i = 0; i < FIELD_COUNT; ++i) values[i] = text(FIELD_IDS[i]);
    return values;
  }

  void close() {
    closed = true;
    ::ShowWindow(dialog, SW_HIDE);
  }

  void onOk() {
    if (closed) return;
    message = launcher->ok(typed());
    if (message.empty()) {
      close();
      return;
    }
    ::SetDlgItemTextW(dialog, MESSAGE_ID, qel::startup::wide(message).c_str());
  }

  void onCancel() {
    if (closed) return;
    launcher->cancel(typed());
    close();
  }

  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<Widgets*>(l);
      ::SetWindowLongPtrW(dialog, DWLP_USER, l);
      self->dialog = dialog;
      Values values = self->launcher->initialValues();
      for (int i = 0; i < FIELD_COUNT; ++i)
        ::SetDlgItemTextW(dialog, FIELD_IDS[i], qel::startup::wide(values[i]).c_str());
      self->useJapaneseFont();
      return TRUE;
    }
    auto* self = reinterpret_cast<Widgets*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (!self || message != WM_COMMAND) return FALSE;
    // The close box and Escape arrive as IDCANCEL.
    switch (LOWORD(w)) {
      case IDOK: self->onOk(); return TRUE;
      case IDCANCEL: self->onCancel(); return TRUE;
      default: return FALSE;
    }
  }
};

Dialog::Dialog(const Launcher& launcher) : widgets_(std::make_unique<Widgets>()) {
  widgets_->launcher = &launcher;
  HWND dialog =
      ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DIALOG_ID), nullptr,
                           Widgets::procedure, reinterpret_cast<LPARAM>(widgets_.get()));
  if (!dialog)
    throw std::runtime_error("launcher: couldn't create the dialog: " +
                             qel::startup::systemMessage(::GetLastError()));
}

Dialog::~Dialog() { ::DestroyWindow(widgets_->dialog); }

int Dialog::run() {
  ::ShowWindow(widgets_->dialog, SW_SHOW);
  MSG message;
  while (!widgets_->closed && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(widgets_->dialog, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

std::string Dialog::field(Field which) const { return widgets_->text(FIELD_IDS[which]); }

void Dialog::type(Field which, std::string_view text) {
  ::SetDlgItemTextW(widgets_->dialog, FIELD_IDS[which], qel::startup::wide(text).c_str());
}

void Dialog::pressOk() {
  ::SendMessageW(widgets_->dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(widgets_->dialog, IDOK)));
}

void Dialog::pressCancel() {
  ::SendMessageW(widgets_->dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(widgets_->dialog, IDCANCEL)));
}

bool Dialog::closed() const { return widgets_->closed; }
std::string Dialog::message() const { return widgets_->closed ? std::string() : widgets_->message; }

}  // namespace launcher
