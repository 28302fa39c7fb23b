// One log line appended to the event log under Wine, timed with
// QueryPerformanceCounter, at 100, 10,000 and 100,000 lines, with and without
// the repaint that follows. Side by side, interleaved append by append:
//
//   program         the backend's AppendText on the program's window
//   program, caret  the same with the user's caret at the top of the log
//   plain           EM_SETSEL to the end and EM_REPLACESEL, sent to the
//                   program's log: AppendText without the backend around it
//                   and without putting the user's caret back
//   plain, caret    plain with the user's caret at the top
//   bare            plain on a bare EDIT control with the log's styles, size
//                   and font, in a window of its own
//   bare, redraw    bare inside WM_SETREDRAW, then one RedrawWindow of the
//                   whole control
//
// The log is put back to the same number of lines after every append, and
// the repaint is one pass of the program's pump. Each median is also given
// against the bare control's in the same run.
//
// Usage: mouseover_win32_log_append_bench [APPENDS]   (per case, default 200)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frmMouseOverTest.h"
#include "mouseover/platform/platform.h"

// A tool of the benchmarks: the project's names are its own.
using namespace mouseover;

namespace {

constexpr std::u16string_view kLine = u"MouseOver: Command1\r\n";
// What the log holds before each append: lines as long as the program's.
constexpr std::wstring_view kFiller = L"MouseExit: txtEventLog\r\n";
constexpr int kWarmUp = 5;

app::Runtime* runtime = nullptr;
app::Window* window = nullptr;
int appends = 200;

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Milliseconds(LONGLONG ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

void Pump()
{
    runtime->windowSystem().PumpPendingEvents(std::chrono::microseconds(0));
}

void Select(HWND edit, int start, int end)
{
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(start), end);
}

void Replace(HWND edit, const wchar_t* text)
{
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void PlainAppend(HWND edit, const std::wstring& text)
{
    const int end = GetWindowTextLengthW(edit);
    Select(edit, end, end);
    Replace(edit, text.c_str());
}

struct Variant {
    const char* name;
    HWND edit;
    void (*append)(HWND edit, const std::wstring& text);
    bool caretAtTop = false;
    std::vector<double> samples = {};
};

HWND ProgramLog()
{
    const platform::ControlCollection* controls = window->Controls();
    for (std::int16_t i = 0; i < controls->Count().value_or(0); ++i) {
        const platform::Control* control = controls->Item(i);
        if (control != nullptr && control->Name() == u"txtEventLog") {
            return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(control->hWnd().value()));
        }
    }
    return nullptr;
}

// Beside the program's window, so neither covers the other.
HWND BareEdit(HWND log)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BareEditParent";
    RegisterClassW(&windowClass);

    RECT size;
    GetWindowRect(log, &size);
    OffsetRect(&size, -size.left, -size.top);
    RECT frame = size;
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND parent = CreateWindowExW(0, windowClass.lpszClassName, L"bare EDIT",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    HWND edit =
        CreateWindowExW(static_cast<DWORD>(GetWindowLongW(log, GWL_EXSTYLE)), L"EDIT", L"",
                        static_cast<DWORD>(GetWindowLongW(log, GWL_STYLE)), 0, 0, size.right,
                        size.bottom, parent, nullptr, windowClass.hInstance, nullptr);
    SendMessageW(edit, WM_SETFONT, static_cast<WPARAM>(SendMessageW(log, WM_GETFONT, 0, 0)), FALSE);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    return edit;
}

struct Summary {
    double median;
    double low;   // 10th percentile
    double high;  // 90th percentile
};

Summary Summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    return {at(0.5), at(0.1), at(0.9)};
}

// Times one append, then puts the log back to `length` characters with the
// caret where the variant wants it, and lets every repaint through.
double TimeOneAppend(const Variant& v, const std::wstring& line, int length, bool repaint)
{
    if (v.caretAtTop) Select(v.edit, 0, 0);
    Pump();
    const LONGLONG start = Now();
    v.append(v.edit, line);
    if (repaint) Pump();
    const LONGLONG end = Now();
    Pump();
    Select(v.edit, length, -1);
    Replace(v.edit, L"");
    Pump();
    return Milliseconds(end - start);
}

bool RunCases()
{
    HWND log = ProgramLog();
    if (log == nullptr) return false;
    HWND bare = BareEdit(log);
    std::vector<Variant> variants = {
        {"program", log,
         [](HWND, const std::wstring& text) {
             window->AppendText(u"txtEventLog", std::u16string(text.begin(), text.end()));
         }},
        {"program, caret", log,
         [](HWND, const std::wstring& text) {
             window->AppendText(u"txtEventLog", std::u16string(text.begin(), text.end()));
         },
         true},
        {"plain", log, &PlainAppend},
        {"plain, caret", log, &PlainAppend, true},
        {"bare", bare, &PlainAppend},
        {"bare, redraw", bare,
         [](HWND edit, const std::wstring& text) {
             SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
             PlainAppend(edit, text);
             SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
             RedrawWindow(edit, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
         }},
    };

    const std::wstring line(kLine.begin(), kLine.end());
    std::printf("one append, %d per case: median [10th-90th percentile] in ms\n", appends);
    std::printf("%-8s %-8s %-16s %-24s %s\n", "lines", "repaint", "append", "ms", "x bare");
    for (const int lines : {100, 10'000, 100'000}) {
        std::wstring filler;
        filler.reserve(kFiller.size() * static_cast<std::size_t>(lines));
        for (int i = 0; i < lines; ++i) filler += kFiller;
        const int length = static_cast<int>(filler.size());
        for (HWND edit : {log, bare}) {
            SetWindowTextW(edit, filler.c_str());
            Select(edit, length, length);
            SendMessageW(edit, EM_SCROLLCARET, 0, 0);
        }
        for (const bool repaint : {false, true}) {
            for (Variant& v : variants) v.samples.clear();
            for (int i = 0; i < kWarmUp + appends; ++i) {
                for (Variant& v : variants) {
                    const double ms = TimeOneAppend(v, line, length, repaint);
                    if (i >= kWarmUp) v.samples.push_back(ms);
                    if (GetWindowTextLengthW(v.edit) != length) {
                        std::fprintf(stderr, "%s: the log did not go back to %d lines\n", v.name,
                                     lines);
                        return false;
                    }
                }
            }
            const double bareMedian = Summarise(variants[4].samples).median;
            for (const Variant& v : variants) {
                const Summary s = Summarise(v.samples);
                char range[64];
                std::snprintf(range, sizeof range, "%.2f [%.2f-%.2f]", s.median, s.low, s.high);
                std::printf("%-8d %-8s %-16s %-24s %.2f\n", lines, repaint ? "yes" : "no", v.name,
                            range, s.median / bareMedian);
            }
            std::fflush(stdout);
        }
    }
    return true;
}

int status = 1;

struct Events final : app::FormEvents {
    void Load(app::Window& self) override
    {
        window = &self;
        SetTimer(nullptr, 0, 0, &Shown);
    }
    void Unload() override {}
    void Click(std::u16string_view) override {}

    // From the message loop, once the window is shown.
    static void CALLBACK Shown(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        status = RunCases() ? 0 : 1;
        PostMessageW(GetParent(ProgramLog()), WM_CLOSE, 0, 0);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) appends = std::max(1, std::atoi(argv[1]));
    const std::unique_ptr<app::Runtime> opened = app::OpenRuntime(argc, argv);
    if (opened == nullptr) return 1;
    runtime = opened.get();
    Events events;
    if (runtime->Run(app::frmMouseOverTest::Description(), events) != 0) return 1;
    return status;
}
