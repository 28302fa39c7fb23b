// One log line appended to the event log under Wine, timed with
// QueryPerformanceCounter, with and without the repaint that follows, to a log
// of 100, 10,000 and 100,000 lines and to one that begins with a pasted line
// of 40,000 characters and 10 lines after it. Side by side, interleaved
// append by append:
//
//   program          the backend's AppendText on the program's window, the
//                    caret at the end, where the detector's lines leave it
//   program, top     the same with the user's caret at the log's start
//   program, line 1  the same with the user's caret at the end of the first
//                    line, where a paste at the log's start leaves it
//   former, top      the append as it was before it held the repaint back, on
//                    the program's log, the caret at the log's start
//   former, line 1   the same with the caret at the end of the first line
//   bare             EM_SETSEL to the end and EM_REPLACESEL on a bare EDIT
//                    control with the log's styles, size and font, in a
//                    window of its own, the caret at the end
//
// Before each append the caret is put in its place and scrolled into view; after
// it the log is put back to what it held. The repaint is one pass of the
// program's pump. Each median is also given against the bare control's in the
// same run.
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

// FormWindow::AppendText as it was: the trip to the end and back drawn as
// the control makes it.
void FormerAppend(HWND edit, const std::wstring& text)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(GetWindowTextLengthW(edit));
    SendMessageW(edit, EM_SETSEL, length, static_cast<LPARAM>(length));
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    if (start != length || end != length) {
        SendMessageW(edit, EM_SETSEL, start, static_cast<LPARAM>(end));
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    }
}

void ProgramAppend(HWND, const std::wstring& text)
{
    window->AppendText(u"txtEventLog", std::u16string(text.begin(), text.end()));
}

enum class Caret { End, Top, FirstLineEnd };

struct Variant {
    const char* name;
    HWND edit;
    void (*append)(HWND edit, const std::wstring& text);
    Caret caret = Caret::End;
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
    if (v.caret != Caret::End) {
        const int at =
            v.caret == Caret::Top ? 0 : static_cast<int>(SendMessageW(v.edit, EM_LINELENGTH, 0, 0));
        Select(v.edit, at, at);
        SendMessageW(v.edit, EM_SCROLLCARET, 0, 0);
    }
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
        {"program", log, &ProgramAppend},
        {"program, top", log, &ProgramAppend, Caret::Top},
        {"program, line 1", log, &ProgramAppend, Caret::FirstLineEnd},
        {"former, top", log, &FormerAppend, Caret::Top},
        {"former, line 1", log, &FormerAppend, Caret::FirstLineEnd},
        {"bare", bare, &PlainAppend},
    };
    const std::size_t bareIndex = variants.size() - 1;

    const std::wstring line(kLine.begin(), kLine.end());
    std::printf("one append, %d per case: median [10th-90th percentile] in ms\n", appends);
    std::printf("%-10s %-8s %-16s %-24s %s\n", "lines", "repaint", "append", "ms", "x bare");
    struct Log {
        const char* name;
        int pasted;  // characters of a first line without a break, 0 for none
        int lines;
    };
    for (const Log& c : {Log{"100", 0, 100}, Log{"10,000", 0, 10'000}, Log{"100,000", 0, 100'000},
                         Log{"40,000+10", 40'000, 10}}) {
        std::wstring filler(static_cast<std::size_t>(c.pasted), L'x');
        if (c.pasted > 0) filler += L"\r\n";
        filler.reserve(filler.size() + kFiller.size() * static_cast<std::size_t>(c.lines));
        for (int i = 0; i < c.lines; ++i) filler += kFiller;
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
                        std::fprintf(stderr, "%s: the log did not go back to %d characters\n",
                                     v.name, length);
                        return false;
                    }
                }
            }
            const double bareMedian = Summarise(variants[bareIndex].samples).median;
            for (const Variant& v : variants) {
                const Summary s = Summarise(v.samples);
                char range[64];
                std::snprintf(range, sizeof range, "%.2f [%.2f-%.2f]", s.median, s.low, s.high);
                std::printf("%-10s %-8s %-16s %-24s %.2f\n", c.name, repaint ? "yes" : "no", v.name,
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
