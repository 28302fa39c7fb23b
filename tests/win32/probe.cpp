// Looks at the running demo program from outside, as another Windows program
// would, for the end-to-end tests under Wine:
//
//   probe places            screen points of every control, of the background
//                           and of the client area's top left corner
//   probe log LINES SECONDS the event log's text, once it has LINES lines or
//                           the time is up, exactly as the control holds it
//   probe focus NAME SECONDS the control with the keyboard focus, as the window
//                           system has it, once it is NAME or the time is up
//   probe close             what the window's close box does
//   probe facts EXE         caption, client size, centring, and the program's
//                           version record, manifest and icon
//   probe names             what a screen reader may say for the window and
//                           each control: its window text, the text of the
//                           static just before it in z-order, and the name
//                           and role that oleacc gives
//   probe hold              keeps a hidden window until killed
//
// It finds the window by its class and caption and the controls by where the
// demo window's description puts them. For another program's window, found by
// its caption alone:
//
//   probe origin CAPTION    the client area's top left corner, on screen
//   probe text CAPTION ID TEXT SECONDS
//                           the text of its child with that id, once it is
//                           TEXT or the time is up
//   probe close-window CAPTION  what its close box does
#include <windows.h>

#include <oleacc.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "form_window.h"
#include "frmMouseOverTest.h"
#include "mouseover/platform/platform.h"
#include "wide_text.h"

// A tool of the tests: the project's names are its own.
using namespace mouseover;

namespace {

using Clock = std::chrono::steady_clock;
using app::win32::Wide;

const app::FormDescription& Form()
{
    return app::frmMouseOverTest::Description();
}

std::string Utf8(std::wstring_view text)
{
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

HWND FindForm(std::chrono::seconds patience)
{
    const std::wstring caption = Wide(Form().caption);
    const auto deadline = Clock::now() + patience;
    for (;;) {
        HWND form = FindWindowW(app::win32::kFormClassName, caption.c_str());
        if (form != nullptr && IsWindowVisible(form)) return form;
        if (Clock::now() > deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The demo window once it is shown; the command runs on it.
int WithForm(std::chrono::seconds patience, const std::function<int(HWND)>& command)
{
    HWND form = FindForm(patience);
    if (form == nullptr) {
        std::fprintf(stderr, "probe: no window\n");
        return 1;
    }
    return command(form);
}

// Where the controls are, worked out here from their twips and the screen's
// DPI and not asked of the backend: should the backend place them wrongly,
// the pointer still goes where the description puts them, and the scenarios
// fail.
int Pixels(int twips, int dpi)
{
    return MulDiv(twips, dpi, 1440);
}

struct Dpi {
    int x;
    int y;
};

Dpi ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const Dpi dpi{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return dpi;
}

RECT ClientRect(const app::ControlDescription& c, Dpi dpi)
{
    return {Pixels(c.left, dpi.x), Pixels(c.top, dpi.y), Pixels(c.left + c.width, dpi.x),
            Pixels(c.top + c.height, dpi.y)};
}

POINT Centre(const RECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A client point at least `margin` pixels clear of every control and edge.
POINT Background(HWND form, Dpi dpi)
{
    constexpr int margin = 6;
    RECT client;
    GetClientRect(form, &client);
    for (int y = margin; y < client.bottom - margin; ++y) {
        for (int x = margin; x < client.right - margin; ++x) {
            bool clear = true;
            for (const auto& c : Form().controls) {
                RECT r = ClientRect(c, dpi);
                InflateRect(&r, margin, margin);
                const POINT p{x, y};
                if (PtInRect(&r, p)) {
                    clear = false;
                    break;
                }
            }
            if (clear) return {x, y};
        }
    }
    return {0, 0};
}

int Places(HWND form)
{
    const Dpi dpi = ScreenDpi();
    const auto print = [form](const std::string& name, POINT p) {
        ClientToScreen(form, &p);
        std::printf("%s %ld %ld\n", name.c_str(), p.x, p.y);
    };
    for (const auto& c : Form().controls) {
        print(std::string(c.name.begin(), c.name.end()), Centre(ClientRect(c, dpi)));
    }
    print("background", Background(form, dpi));
    print("client", POINT{0, 0});
    return 0;
}

// The child window where the description puts the control, nullptr for none
// or for a label.
HWND ControlWindow(HWND form, const app::ControlDescription& c)
{
    HWND found =
        ChildWindowFromPointEx(form, Centre(ClientRect(c, ScreenDpi())), CWP_SKIPINVISIBLE);
    return found == form ? nullptr : found;
}

std::wstring TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return text;
}

std::wstring ReadLog(HWND form)
{
    for (const auto& c : Form().controls) {
        if (c.name != u"txtEventLog") continue;
        HWND log = ControlWindow(form, c);
        return log != nullptr ? TextOf(log) : std::wstring();
    }
    return {};
}

std::size_t CountLines(const std::wstring& text)
{
    std::size_t lines = 0;
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos;
         at = text.find(L"\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

int Log(HWND form, std::size_t lines, int seconds)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::wstring text = ReadLog(form);
    while (CountLines(text) < lines && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = ReadLog(form);
    }
    // Exactly as the control holds it: CR LF stay as they are.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string bytes = Utf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

// The focus of the window's own thread, which GetFocus could not tell
// another program.
std::string FocusedControl(HWND form)
{
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &thread)) return "unknown";
    if (thread.hwndFocus == nullptr) return "none";
    if (thread.hwndFocus == form) return "window";
    for (const auto& c : Form().controls) {
        if (c.kind == app::ControlKind::Label) continue;
        if (ControlWindow(form, c) == thread.hwndFocus) return {c.name.begin(), c.name.end()};
    }
    return "another window";
}

int Focus(HWND form, const std::string& expected, int seconds)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string focused = FocusedControl(form);
    while (focused != expected && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        focused = FocusedControl(form);
    }
    std::printf("%s\n", focused.c_str());
    return 0;
}

int Close(HWND form)
{
    PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

std::string VersionString(const std::vector<BYTE>& info, const wchar_t* name)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &size) || size == 0) return "none";
    return Utf8(static_cast<const wchar_t*>(value));
}

#pragma pack(push, 1)
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

void PrintVersion(const wchar_t* exe)
{
    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(exe, &ignored));
    if (info.empty() ||
        !GetFileVersionInfoW(exe, 0, static_cast<DWORD>(info.size()), info.data())) {
        std::printf("version none\n");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size);
    std::printf("version %d.%d.%d.%d \"%s\" product %d.%d.%d.%d \"%s\"\n",
                HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
                VersionString(info, L"FileVersion").c_str(), HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS), VersionString(info, L"ProductVersion").c_str());
    for (const wchar_t* name :
         {L"CompanyName", L"FileDescription", L"LegalCopyright", L"ProductName"}) {
        std::printf("%s \"%s\"\n", Utf8(name).c_str(), VersionString(info, name).c_str());
    }
}

std::string Resource(HMODULE module, const wchar_t* name, const wchar_t* type)
{
    HRSRC found = module != nullptr ? FindResourceW(module, name, type) : nullptr;
    if (found == nullptr) return {};
    const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return data != nullptr ? std::string(data, SizeofResource(module, found)) : std::string();
}

// The text of an element or of an attribute after each `start` in `xml`.
std::vector<std::string> Each(const std::string& xml, const std::string& start,
                              const std::string& from, const std::string& to)
{
    std::vector<std::string> found;
    for (std::size_t at = xml.find(start); at != std::string::npos; at = xml.find(start, at + 1)) {
        const std::size_t begin = xml.find(from, at + start.size());
        const std::size_t end =
            begin != std::string::npos ? xml.find(to, begin + from.size()) : std::string::npos;
        if (end == std::string::npos) break;
        found.push_back(xml.substr(begin + from.size(), end - begin - from.size()));
    }
    return found;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out.empty() ? "none" : out;
}

// What the application manifest declares, read as data.
void PrintManifest(HMODULE module)
{
    const std::string xml =
        Resource(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    if (xml.empty()) {
        std::printf("manifest none\n");
        return;
    }
    std::printf("manifest supportedOS %s\n",
                Joined(Each(xml, "<supportedOS", "Id=\"", "\"")).c_str());
    std::printf("manifest dpiAware %s dpiAwareness %s\n",
                Joined(Each(xml, "<dpiAware ", ">", "<")).c_str(),
                Joined(Each(xml, "<dpiAwareness ", ">", "<")).c_str());
    std::printf("manifest dependencies %s\n",
                Joined(Each(xml, "<dependentAssembly", "name=\"", "\"")).c_str());
}

void PrintIcon(HMODULE module)
{
    // Named after the icon's file, as the backend looks it up.
    const std::string group = Resource(module, app::win32::ResourceName(Form().icon).c_str(),
                                       MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    std::printf("icon");
    if (group.size() >= 6) {
        WORD count = 0;
        std::memcpy(&count, group.data() + 4, sizeof count);
        for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(IconGroupEntry) <= group.size(); ++i) {
            IconGroupEntry entry;
            std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
            std::printf(" %ux%u/%u-bit", entry.width, entry.height, entry.bitCount);
        }
    }
    std::printf("\n");
}

int Facts(HWND form, const wchar_t* exe)
{
    wchar_t caption[256] = {};
    GetWindowTextW(form, caption, 256);
    std::printf("caption \"%s\"\n", Utf8(caption).c_str());
    RECT client;
    GetClientRect(form, &client);
    std::printf("client %ldx%ld\n", client.right, client.bottom);
    RECT frame;
    GetWindowRect(form, &frame);
    const bool centred =
        std::abs((frame.left + frame.right) - GetSystemMetrics(SM_CXSCREEN)) <= 2 &&
        std::abs((frame.top + frame.bottom) - GetSystemMetrics(SM_CYSCREEN)) <= 2;
    std::printf("centred %s\n", centred ? "yes" : "no");

    PrintVersion(exe);
    HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    PrintManifest(module);
    PrintIcon(module);
    if (module != nullptr) FreeLibrary(module);
    return 0;
}

// What oleacc says of the window's object `id`: name and role, or "none".
std::string Accessible(HWND window, LONG id)
{
    IAccessible* accessible = nullptr;
    const HRESULT made = AccessibleObjectFromWindow(window, static_cast<DWORD>(id), IID_IAccessible,
                                                    reinterpret_cast<void**>(&accessible));
    if (made != S_OK || accessible == nullptr) return "none\tnone";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::string said;
    BSTR name = nullptr;
    if (accessible->get_accName(self, &name) == S_OK && name != nullptr) {
        said = Utf8(name);
    } else {
        said = "none";
    }
    SysFreeString(name);
    VARIANT role;
    VariantInit(&role);
    if (accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4) {
        said += "\t" + std::to_string(role.lVal);
    } else {
        said += "\tnone";
    }
    VariantClear(&role);
    accessible->Release();
    return said;
}

// The static just before `window` in z-order, which screen readers take for
// the label of a control whose text is its content.
std::string LabelBefore(HWND window)
{
    HWND previous = GetWindow(window, GW_HWNDPREV);
    wchar_t windowClass[32] = {};
    if (previous == nullptr || GetClassNameW(previous, windowClass, 32) == 0 ||
        _wcsicmp(windowClass, L"Static") != 0) {
        return "none";
    }
    return Utf8(TextOf(previous));
}

int Names(HWND form)
{
    CoInitialize(nullptr);
    std::printf("window\t%s\tnone\t%s\t%s\n", Utf8(TextOf(form)).c_str(),
                Accessible(form, OBJID_WINDOW).c_str(), Accessible(form, OBJID_CLIENT).c_str());
    for (const auto& c : Form().controls) {
        const std::string name(c.name.begin(), c.name.end());
        HWND window = ControlWindow(form, c);
        if (window == nullptr) {
            std::printf("%s\tnone\tnone\tnone\tnone\n", name.c_str());
            continue;
        }
        std::printf("%s\t%s\t%s\t%s\n", name.c_str(), Utf8(TextOf(window)).c_str(),
                    LabelBefore(window).c_str(), Accessible(window, OBJID_CLIENT).c_str());
    }
    CoUninitialize();
    return 0;
}

// Wine ends its desktop process soon after the last window on it goes, and on
// a small machine the next program to open a window then waits some 10 s for
// a new one. A hidden window keeps the desktop up between tests; being hidden,
// no hit test ever finds it.
HWND FindCaptioned(const std::wstring& caption, std::chrono::seconds patience)
{
    const auto deadline = Clock::now() + patience;
    for (;;) {
        HWND window = FindWindowW(nullptr, caption.c_str());
        if (window != nullptr && IsWindowVisible(window)) return window;
        if (Clock::now() > deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int OtherWindow(const std::wstring& caption, const std::function<int(HWND)>& command)
{
    HWND window = FindCaptioned(caption, std::chrono::seconds(60));
    if (window == nullptr) {
        std::fprintf(stderr, "probe: no window '%s'\n", Utf8(caption).c_str());
        return 1;
    }
    return command(window);
}

int Origin(HWND window)
{
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%ld %ld\n", origin.x, origin.y);
    return 0;
}

int ChildText(HWND window, int id, const std::wstring& expected, int seconds)
{
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::wstring text = TextOf(GetDlgItem(window, id));
    while (text != expected && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = TextOf(GetDlgItem(window, id));
    }
    std::printf("%s\n", Utf8(text).c_str());
    return 0;
}

int Hold()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"probe hold", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // The same screen as the program, which its manifest makes DPI aware.
    SetProcessDPIAware();
    using std::chrono::seconds;
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"places" && argc == 2) return WithForm(seconds(60), &Places);
    if (command == L"log" && argc == 4) {
        const auto lines = static_cast<std::size_t>(_wtoi(argv[2]));
        const int patience = _wtoi(argv[3]);
        return WithForm(seconds(patience), [&](HWND form) { return Log(form, lines, patience); });
    }
    if (command == L"focus" && argc == 4) {
        const std::string name = Utf8(argv[2]);
        const int patience = _wtoi(argv[3]);
        return WithForm(seconds(patience), [&](HWND form) { return Focus(form, name, patience); });
    }
    if (command == L"close" && argc == 2) return WithForm(seconds(10), &Close);
    if (command == L"facts" && argc == 3) {
        return WithForm(seconds(60), [&](HWND form) { return Facts(form, argv[2]); });
    }
    if (command == L"names" && argc == 2) return WithForm(seconds(60), &Names);
    if (command == L"hold" && argc == 2) return Hold();
    if (command == L"origin" && argc == 3) return OtherWindow(argv[2], &Origin);
    if (command == L"text" && argc == 6) {
        const int id = _wtoi(argv[3]);
        const std::wstring expected = argv[4];
        const int patience = _wtoi(argv[5]);
        return OtherWindow(argv[2], [&](HWND w) { return ChildText(w, id, expected, patience); });
    }
    if (command == L"close-window" && argc == 3) return OtherWindow(argv[2], &Close);
    std::fprintf(stderr,
                 "usage: probe places | log LINES SECONDS | focus NAME SECONDS | close | facts EXE "
                 "| hold | origin CAPTION | text CAPTION ID TEXT SECONDS | close-window CAPTION\n");
    return 2;
}
