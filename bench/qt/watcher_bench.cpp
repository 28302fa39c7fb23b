// QtHoverWatcher told by Qt (start()) against what a program could do
// instead: the watcher polling (start(100)), an application-wide event
// filter on the named widgets' Enter, and on X a bare client of XInput2's raw
// motion. At rest (wake-ups and CPU), from the pointer's arrival on a control
// to the notice (latency), and through a sweep of 1,000 motions a second
// (the program's CPU). On an X server of the benchmark's own, then on a sway
// of its own (headless), each in a process of its own; where
// MOUSEOVER_TEST_DESKTOP is set, on that desktop alone. Also the older
// figure: StartPolling's blocking loop against the polling watcher at rest.
// Figures never fail the run; only errors do.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktops/desktop.h"
#include "desktops/private_xvfb.h"
#include "desktops/x_client.h"
#include "mouseover/detector/clsMouseOver.h"
#include "mouseover/platform/qt/qt.h"
#include "mouseover/platform/qt/watcher.h"
#include "pointer_news.h"

// Runs each way of noticing the pointer as a Subject on one small window, and takes its wake-ups,
// its CPU and its delay. Run() builds the window, waits until Place() and Arrive() show that the
// pointer reaches it, and only then registers and runs the benchmarks. Subjects report into a
// Notices queue, which takes entries from other threads, while the GUI thread turns an event loop
// and, for latency and sweeps, a second thread moves the pointer. Headline figures collect in a
// global map that Summarise() holds against the goals. main() ends by starting the program again
// for sway.
extern char** environ;

namespace mouseover {
namespace {

using platform::qt::QtHoverWatcher;
using qt_testing::ScreenPoint;
using qt_testing::ScreenRect;
using qt_testing::TheDesktop;
using Clock = std::chrono::steady_clock;

// Defaults of a full run. ReadSettings() changes them before Run() starts, and the benchmarks only
// read them, the pointer-moving threads included, so they need no lock.
struct Settings {
    double restSeconds = 60;
    int arrivals = 160;
    double sweepSeconds = 5;
    int sweepRounds = 3;
    int settleMs = 1000;
    double startPollingSeconds = 5;
    // Buttons that draw nothing new as the pointer comes and goes.
    bool noHover = false;
};
Settings settings;

// The window: two named buttons side by side, nothing that blinks.
QWidget* window = nullptr;
// Children of the window that lives on Run()'s stack, so these pointers hold only while Run() is
// running.
QPushButton* buttons[2] = {nullptr, nullptr};
// Filled by Place(), in the pointer's coordinates. Centre(), the sweep and the bare client's
// arguments depend on them, so Place() has to succeed first.
ScreenRect buttonRects[2];
ScreenRect windowRect;
platform::qt::QtWindowSystem* windowSystem = nullptr;

// Latency() subtracts one of these stamps from the one a notice carries, so whoever stamps a
// notice, the bare client included, has to use this same clock.
long long MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Takes the clock as an argument because a sweep needs two: the whole process's time, and that of
// the pointer-moving thread, to be taken off it.
double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Waits by running a nested event loop rather than sleeping, so that Qt's events, and with them
// the watcher and the filter, keep working meanwhile.
void Settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every sleep of each thread of a process, by thread: a thread that waits
// for something and is woken makes one voluntary context switch.
struct ThreadSleeps {
    std::string name;
    long sleeps = 0;
};
// The counts are totals since each thread began, so a caller takes two readings and subtracts. The
// key is the thread's id as text. A task directory that cannot be opened gives an empty map.
std::map<std::string, ThreadSleeps> SleepsByThread(pid_t pid)
{
    std::map<std::string, ThreadSleeps> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        ThreadSleeps& thread = threads[task.path().filename().string()];
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, thread.name);
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            // Matches only at the start of the line, which keeps out
            // "nonvoluntary_ctxt_switches:", a line that contains the same words.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                thread.sleeps = std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return threads;
}

// Another process's run time, all threads, in seconds.
double RunSecondsOf(pid_t pid)
{
    double ns = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double run = 0;
        // The first field of schedstat is the time spent on a CPU, in nanoseconds. A thread whose
        // file cannot be read adds nothing.
        if (schedstat >> run) ns += run;
    }
    return ns / 1e9;
}

ScreenPoint Centre(int button)
{
    return buttonRects[button].Centre();
}

// The object name is also the name that notices carry, so this is what a wait for a button has to
// ask for.
QString NameOf(int button)
{
    return buttons[button]->objectName();
}

// Where the window system shows the buttons, in the points the pointer takes.
bool Place()
{
    // No content area means that the desktop cannot place the window yet; the caller tries again
    // later.
    const auto content = TheDesktop().ContentOf(qt_testing::IdOf(*window));
    if (!content) return false;
    windowRect = *content;
    const double scale = TheDesktop().PointsPerPixel(window->devicePixelRatioF());
    for (int i = 0; i < 2; ++i) {
        const QPoint at = buttons[i]->mapTo(window, QPoint(0, 0));
        // Qt's positions are scaled before the window's corner is added, and fractions are cut
        // off. The second button stands at x 155, so with a scale of 1.5 its left edge is the
        // content's left plus 232.
        buttonRects[i] = {content->left + static_cast<int>(at.x() * scale),
                          content->top + static_cast<int>(at.y() * scale),
                          static_cast<int>(buttons[i]->width() * scale),
                          static_cast<int>(buttons[i]->height() * scale)};
    }
    return true;
}

// What a Qt developer writes without the watcher: the named widgets'
// Enter and Leave, seen by a filter on the whole application.
class EnterLeaveFilter final : public QObject {
    Q_OBJECT

public:
    EnterLeaveFilter() { qApp->installEventFilter(this); }
    ~EnterLeaveFilter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // isWidgetType() has to come before the cast, since an application-wide filter is handed
        // events for objects of other kinds too. The name test drops the window's own Enter, as
        // the window is given no object name.
        if ((type == QEvent::Enter || type == QEvent::Leave) && object->isWidgetType() &&
            !object->objectName().isEmpty() && static_cast<QWidget*>(object)->window() == window) {
            if (type == QEvent::Enter) {
                Q_EMIT entered(object->objectName());
            } else {
                Q_EMIT left(object->objectName());
            }
        }
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

Q_SIGNALS:
    void entered(const QString& name);
    void left(const QString& name);
};

// What Qt's loop hands out meanwhile, by receiver and type: what a wake-up
// of the GUI thread was for.
class EventLog final : public QObject {
public:
    EventLog() { qApp->installEventFilter(this); }
    ~EventLog() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The key is the class name and the number of the event type, so an Enter on a button
        // counts under "QPushButton 10". A new key starts at zero.
        ++seen[std::string(object->metaObject()->className()) + " " +
               std::to_string(static_cast<int>(event->type()))];
        return false;
    }
    std::map<std::string, int> seen;
};

// Each notice of a control entered, from any thread, with when it came.
class Notices {
public:
    // The stamp comes from the caller, so time spent waiting for the lock or waking the waiter
    // does not enter the latency. The lock is let go before the notify, so the woken thread can
    // take it at once.
    void Add(const std::string& name, long long ns)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            notices_.push_back({name, ns});
        }
        changed_.notify_all();
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        notices_.clear();
    }
    // Takes notices from the front until one bears the name, and throws away those before it.
    // Returns the stamp of that notice, not the time of the return, or nothing once the limit has
    // passed. It blocks its thread, so the GUI thread may only call it with a limit of zero.
    std::optional<long long> WaitFor(const std::string& name, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Fixed once, so that notices for other names do not stretch the limit.
        const auto end = Clock::now() + limit;
        for (;;) {
            while (!notices_.empty()) {
                const auto notice = notices_.front();
                notices_.pop_front();
                if (notice.first == name) return notice.second;
            }
            // A timeout counts only if the queue is still empty: a notice that came in just as
            // time ran out is looked at in one more round.
            if (changed_.wait_until(lock, end) == std::cv_status::timeout && notices_.empty()) {
                return std::nullopt;
            }
        }
    }
    long Count()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<long>(notices_.size());
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::string, long long>> notices_;
};

// The bare client, a process of its own, its notices read on a thread.
class BareClient {
public:
    // Starts the client with each button's name, left, top, width and height as arguments, then
    // waits for its line "ready". When the pipe, the spawn or that line fails, ready() stays false
    // and no reader thread is started.
    BareClient(Notices& notices) : notices_(notices)
    {
        std::vector<std::string> args{MOUSEOVER_XI2_BARE_CLIENT};
        for (int i = 0; i < 2; ++i) {
            const ScreenRect& r = buttonRects[i];
            for (const std::string& arg :
                 {NameOf(i).toStdString(), std::to_string(r.left), std::to_string(r.top),
                  std::to_string(r.width), std::to_string(r.height)}) {
                args.push_back(arg);
            }
        }
        std::vector<char*> argv;
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        // Close-on-exec keeps both ends of the pipe out of the client; the copy that adddup2 puts
        // on its standard output does not have the flag and stays open.
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // The destructor signals and reaps a pid above zero, so a failed spawn must leave -1 here.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // While this process held the writing end, the reader would see no end of file after the
        // client's exit, and the join in the destructor would hang.
        close(out[1]);
        fd_ = out[0];
        if (pid_ < 0) return;
        std::string line;
        ready_ = ReadLine(line, 10000) && line == "ready";
        // Started only after the first line has been read here, so that buffer_ is used by one
        // thread at a time and needs no lock.
        if (ready_) reader_ = std::thread([this] { Read(); });
    }
    // The order matters. The client's end closes the pipe, that ends the reader's loop, and only
    // then can the thread be joined; the descriptor is closed last because the reader uses it
    // until then. The wait also leaves no zombie behind.
    ~BareClient()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }

private:
    // Hands out one line without its newline and keeps the rest for the next call: after
    // "ready\nbutt" has come in, it gives "ready" and holds "butt". The timeout applies to each
    // poll, not to the whole line, and -1 waits without limit. Timeout, end of file and error all
    // give false.
    bool ReadLine(std::string& line, int timeoutMs)
    {
        line.clear();
        for (;;) {
            const auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return false;
            char chunk[256];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    void Read()
    {
        std::string line;
        while (ReadLine(line, -1)) {
            std::istringstream fields(line);
            std::string name;
            long long ns = 0;
            // The time is the client's own stamp, so the pipe and this thread add nothing to the
            // latency. A line without a name and a number is passed over.
            if (fields >> name >> ns) notices_.Add(name, ns);
        }
    }

    Notices& notices_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool ready_ = false;
    std::string buffer_;
    std::thread reader_;
};

// One of the things measured, running for as long as it lives; its notices
// of a control entered go to `notices`.
enum class Kind { kNone, kTold, kPolling, kFilter, kBare };

// These names go into the benchmarks' names and into the keys of figures. Summarise() looks up
// keys such as "latency_p95_event_filter" as literals, so a change here has to be made there too.
const char* NameOf(Kind kind)
{
    switch (kind) {
        case Kind::kNone:
            return "none";
        case Kind::kTold:
            return "told";
        case Kind::kPolling:
            return "polling_100ms";
        case Kind::kFilter:
            return "event_filter";
        case Kind::kBare:
            return "bare_xi2_client";
    }
    return "";
}

// At most one of the three pointers is set, according to the kind, and for kNone none is. Since
// kNone takes out a filter that the whole application shares and its destructor puts it back, one
// Subject has to be gone before the next is made.
class Subject {
public:
    Subject(Kind kind, Notices& notices) : kind_(kind)
    {
        // Holds a reference to the caller's Notices, which therefore has to outlive the Subject;
        // callers declare it first. The stamp is taken as soon as the signal arrives.
        const auto tell = [&notices](const QString& name) {
            notices.Add(name.toStdString(), MonotonicNs());
        };
        switch (kind) {
            case Kind::kNone:
                // The library's own filter, which tells no one then, out too.
                qApp->removeEventFilter(&platform::qt::PointerNews::Get());
                break;
            case Kind::kTold:
            case Kind::kPolling:
                watcher_ = std::make_unique<QtHoverWatcher>(*windowSystem, *window);
                QObject::connect(watcher_.get(), &QtHoverWatcher::entered, tell);
                if (kind == Kind::kTold) {
                    watcher_->start();
                } else {
                    watcher_->start(100);
                }
                break;
            case Kind::kFilter:
                filter_ = std::make_unique<EnterLeaveFilter>();
                QObject::connect(filter_.get(), &EnterLeaveFilter::entered, tell);
                break;
            case Kind::kBare:
                bare_ = std::make_unique<BareClient>(notices);
                break;
        }
    }
    ~Subject()
    {
        if (watcher_) watcher_->stop();
        if (kind_ == Kind::kNone) qApp->installEventFilter(&platform::qt::PointerNews::Get());
    }
    // Only the bare client can fail to start. Ask this before pid(), which for a client that was
    // not spawned is -1.
    bool ok() const { return kind_ != Kind::kBare || bare_->ready(); }
    // The process whose wake-ups and CPU are the subject's.
    pid_t pid() const { return kind_ == Kind::kBare ? bare_->pid() : getpid(); }

private:
    Kind kind_;
    std::unique_ptr<QtHoverWatcher> watcher_;
    std::unique_ptr<EnterLeaveFilter> filter_;
    std::unique_ptr<BareClient> bare_;
};

// An error, not a figure: the run fails.
bool failed = false;
// SkipWithError marks only the one benchmark, while the flag makes Run() return 1 at the end. It
// does not leave the caller, which has to return by itself.
void Fail(benchmark::State& state, const char* why)
{
    failed = true;
    state.SkipWithError(why);
}

// Figures kept for the closing summary, by desktop-free names.
std::map<std::string, double> figures;
// At rest, which threads woke, and how often.
std::vector<std::string> wakers;

// Off the window and onto `button`, until `notices` tell of it: the pointer
// has come there for the subject.
bool Arrive(int button, Notices& notices)
{
    // The pointer goes away first, so that coming back is an arrival even if it was on the button
    // already. One attempt lasts at most 50 ms and 25 waits of 20 ms, so twenty of them give up
    // after about 11 seconds.
    for (int attempt = 0; attempt < 20; ++attempt) {
        notices.Clear();
        TheDesktop().MovePointer(TheDesktop().Away());
        Settle(50);
        TheDesktop().MovePointer(Centre(button));
        for (int waited = 0; waited < 500; waited += 20) {
            Settle(20);
            if (notices.Count() > 0) {
                // A limit of zero takes only what is already there. Waiting here would block the
                // event loop through which the subjects in this process hear of the pointer.
                if (notices.WaitFor(NameOf(button).toStdString(), std::chrono::milliseconds(0))) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Leaves the pointer lying on the first button, lets things settle, and compares the thread and
// CPU readings from before and after an undisturbed event loop. An arrival that went unnoticed is
// no error here, but shows as a counter of 0.
void AtRest(benchmark::State& state, Kind kind)
{
    Notices notices;
    const Subject subject(kind, notices);
    if (!subject.ok()) {
        Fail(state, "the subject did not start");
        return;
    }
    const bool arrived = Arrive(0, notices);
    Settle(settings.settleMs);
    const pid_t pid = subject.pid();
    const bool own = pid == getpid();
    double seconds = 0, cpu = 0;
    long sleeps = 0;
    std::string woken;
    for (auto _ : state) {
        QEventLoop loop;
        const auto ms = static_cast<int>(settings.restSeconds * 1000);
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        // Read before the CPU clock, so that the walk through /proc is not charged to the subject
        // when it lives in this process.
        const auto before = SleepsByThread(pid);
        std::optional<EventLog> events;
        // Only a subject in this process is woken through this event loop, so for the bare client
        // there are no events to log.
        if (own) events.emplace();
        const double cpuBefore = own ? CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) : RunSecondsOf(pid);
        const auto start = Clock::now();
        loop.exec();
        // Taken straight after the loop, ahead of the text building and the second walk through
        // /proc, which would otherwise count as the subject's CPU.
        cpu = (own ? CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) : RunSecondsOf(pid)) - cpuBefore;
        if (events) {
            for (const auto& [what, count] : events->seen) {
                woken += " [" + what + "]x" + std::to_string(count);
            }
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::string gui = std::to_string(gettid());
        for (const auto& [id, thread] : SleepsByThread(pid)) {
            const auto was = before.find(id);
            // A thread that began during the rest counts from zero. A GUI thread that went from 10
            // to 13 sleeps gives 3, and 2 once the timer's own is taken off below.
            long n = thread.sleeps - (was != before.end() ? was->second.sleeps : 0);
            // The loop's sleep that the end's own timer ends is the measurement's.
            if (own && id == gui) n -= 1;
            if (n <= 0) continue;
            sleeps += n;
            // Put in front, so that the threads stand before the events in the line.
            woken = " " + thread.name + ":" + std::to_string(n) + woken;
        }
    }
    // Short rests are scaled up: with the single second of --brief, one wake-up already reads as
    // 60 a minute.
    const double perMinute = 60.0 / seconds;
    state.counters["wakeups"] = static_cast<double>(sleeps);
    state.counters["wakeups_per_min"] = static_cast<double>(sleeps) * perMinute;
    state.counters["cpu_pct"] = 100.0 * cpu / seconds;
    state.counters["arrived"] = arrived ? 1 : 0;
    figures[std::string("rest_wakeups_") + NameOf(kind)] = static_cast<double>(sleeps) * perMinute;
    if (!woken.empty()) wakers.push_back(std::string(NameOf(kind)) + ":" + woken);
    figures[std::string("rest_cpu_") + NameOf(kind)] = 100.0 * cpu / seconds;
}

// A second thread moves the pointer and waits for each notice, while the GUI thread runs the loop
// that the watcher and the filter depend on. Both lists of results belong to that thread until it
// is joined.
void Latency(benchmark::State& state, Kind kind)
{
    Notices notices;
    const Subject subject(kind, notices);
    if (!subject.ok()) {
        Fail(state, "the subject did not start");
        return;
    }
    if (!Arrive(0, notices)) {
        Fail(state, "the pointer's arrival was never noticed");
        return;
    }
    Settle(300);
    std::vector<double> ms;
    int missed = 0;
    for (auto _ : state) {
        QEventLoop loop;
        std::thread hand([&] {
            // Gaps of no fixed length, lest the arrivals keep in step with a
            // polling timer.
            unsigned seed = 12345;
            for (int i = 0; i < settings.arrivals; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Gives 20 to 119 ms. The seed is fixed, so each subject meets the same gaps: the
                // first state shifted right by 16 is 54236, which makes 20 + 36 = 56 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + (seed >> 16) % 100));
                // Arrive() left the pointer on button 0, so the first target is 1, and from then
                // on they alternate; each move enters a button the pointer was not on.
                const int target = (i + 1) % 2;
                notices.Clear();
                // Taken before the move, so the latency includes the time of the MovePointer()
                // call itself. The Clear() above keeps a late notice of an earlier arrival from
                // being taken for this one.
                const long long moved = MonotonicNs();
                TheDesktop().MovePointer(Centre(target));
                const std::optional<long long> noticed =
                    notices.WaitFor(NameOf(target).toStdString(), std::chrono::seconds(2));
                if (noticed) {
                    ms.push_back(static_cast<double>(*noticed - moved) / 1e6);
                } else {
                    ++missed;
                }
            }
            // Queued, since the loop belongs to the GUI thread. It also holds if the hand is done
            // before exec() has begun, when a direct quit() would be lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        hand.join();
    }
    if (ms.empty()) {
        Fail(state, "no arrival was noticed");
        return;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (const double m : ms) sum += m;
    const double mean = sum / static_cast<double>(ms.size());
    // The nearest rank, rounded up and then made an index: 160 arrivals give 152 - 1 = 151, and 6
    // give 6 - 1 = 5, the largest.
    const double p95 = ms[std::min(ms.size() - 1, (ms.size() * 95 + 99) / 100 - 1)];
    state.counters["mean_ms"] = mean;
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = ms.back();
    state.counters["arrivals"] = static_cast<double>(ms.size());
    // Arrivals not noticed within two seconds are counted here only; they do not enter the mean or
    // the percentile.
    state.counters["missed"] = missed;
    figures[std::string("latency_p95_") + NameOf(kind)] = p95;
}

// The program's CPU while the pointer sweeps across the window and back at
// 1,000 motions a second; the hand's own thread, which moves it, not counted.
double sweepMotionsPerSecond = 0;  // as the last sweep made them
// Measures this process alone, so it suits only subjects that live in it. The pointer-moving
// thread's CPU is taken off the total.
double SweepCpuPercent(Kind kind)
{
    Notices notices;
    const Subject subject(kind, notices);
    const int y = Centre(0).y;
    const int left = windowRect.left + 2;
    // Two points are left free at either side, so the sweep stays inside the window. The span has
    // to be above zero, as the step below is a remainder by twice its value.
    const int span = windowRect.width - 4;
    TheDesktop().MovePointer({left, y});
    Settle(300);
    const auto motions = static_cast<long>(settings.sweepSeconds * 1000);
    QEventLoop loop;
    double handCpu = 0;
    const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = Clock::now();
    std::thread hand([&] {
        const double ownBefore = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (long k = 1; k <= motions; ++k) {
            const auto step = static_cast<int>(k % (2 * span));
            // Goes up to span and back down. With a span of 296, motion 100 is at left + 100,
            // motion 400 at left + 192, and motion 592 at left again.
            TheDesktop().MovePointer({left + (step < span ? step : 2 * span - step), y});
            // Each motion has its own moment counted from the start, so a late one is followed by
            // quicker ones and the delay does not add up.
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * k));
        }
        // The thread clock tells of the calling thread only, so this has to be read in here,
        // before the thread ends.
        handCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownBefore;
        sweepMotionsPerSecond = static_cast<double>(motions) /
                                std::chrono::duration<double>(Clock::now() - start).count();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    hand.join();
    // What the motions left to do is the program's too.
    Settle(200);
    // The settling time above is in this figure and also in the elapsed time it is divided by.
    // handCpu is complete only after the join.
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore - handCpu;
    return 100.0 * cpu / std::chrono::duration<double>(Clock::now() - start).count();
}

void Sweep(benchmark::State& state)
{
    // The bare client is left out because its CPU belongs to another process. All four kinds run
    // in each round, so a slow change in the machine's load falls on them alike.
    const Kind kinds[] = {Kind::kNone, Kind::kTold, Kind::kFilter, Kind::kPolling};
    std::map<Kind, double> sum;
    double lowest = 1e9, highest = 0, slowest = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < settings.sweepRounds; ++round) {
            std::map<Kind, double> pct;
            for (const Kind kind : kinds) {
                pct[kind] = SweepCpuPercent(kind);
                // Keeps the slowest rate reached in any sweep, which shows whether the intended
                // 1,000 motions a second were really made.
                slowest = std::min(slowest, sweepMotionsPerSecond);
            }
            for (const Kind kind : kinds) sum[kind] += pct[kind];
            const double ratio = pct[Kind::kTold] / pct[Kind::kNone];
            lowest = std::min(lowest, ratio);
            highest = std::max(highest, ratio);
        }
    }
    const double rounds = settings.sweepRounds;
    for (const Kind kind : kinds) {
        state.counters[std::string("cpu_pct_") + NameOf(kind)] = sum[kind] / rounds;
    }
    // A ratio of the sums, not the mean of the rounds' ratios. With none at 2 and 4 and told at 3
    // and 4, it is 7 / 6, about 1.17, where the mean would be 1.25.
    state.counters["told_over_none"] = sum[Kind::kTold] / sum[Kind::kNone];
    state.counters["filter_over_none"] = sum[Kind::kFilter] / sum[Kind::kNone];
    state.counters["motions_per_s_least"] = slowest;
    state.counters["told_over_none_lowest"] = lowest;
    state.counters["told_over_none_highest"] = highest;
    figures["sweep_told_over_none"] = sum[Kind::kTold] / sum[Kind::kNone];
}

class Counter final : public detector::clsMouseOverEvents {
public:
    void MouseOver(std::u16string&) override { ++events; }
    int events = 0;
};

// StartPolling() holds this thread until StopTimer(), so the timer that stops it has to be set
// beforehand. The return value is the percentage of one core used over the time that really
// passed.
double StartPollingAtRest(int milliseconds)
{
    platform::qt::QtForm form(*window);
    const auto detector = detector::clsMouseOver::Create(*windowSystem);
    Counter counter;
    detector->Connect(&counter);
    QTimer::singleShot(milliseconds, [&] { detector->StopTimer(); });
    const double before = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = Clock::now();
    detector->StartPolling(form, 100);
    return 100.0 * (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before) /
           std::chrono::duration<double>(Clock::now() - start).count();
}

// The counterpart of StartPollingAtRest(), with the same interval of 100 and the same way of
// reckoning. Here start() returns at once, so a loop of its own has to fill the time.
double WatcherPollingAtRest(int milliseconds)
{
    QtHoverWatcher watcher(*windowSystem, *window);
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    const double before = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = Clock::now();
    watcher.start(100);
    loop.exec();
    watcher.stop();
    return 100.0 * (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before) /
           std::chrono::duration<double>(Clock::now() - start).count();
}

void StartPollingAgainstWatcher(benchmark::State& state)
{
    TheDesktop().MovePointer(Centre(0));
    const auto ms = static_cast<int>(settings.startPollingSeconds * 1000);
    // A first run whose result is dropped, so that one-time costs do not fall on the polling side,
    // which is measured first.
    StartPollingAtRest(settings.settleMs);
    double polling = 0, watching = 0;
    for (auto _ : state) {
        polling = StartPollingAtRest(ms);
        watching = WatcherPollingAtRest(ms);
    }
    state.counters["cpu_pct_start_polling"] = polling;
    state.counters["cpu_pct_watcher_polling"] = watching;
    state.counters["watcher_over_start_polling"] = watching / polling;
}

// Each benchmark gets exactly one iteration, since the bodies do their own repeating and timing
// and most would overwrite their figures on a second pass. The bare client speaks X's XInput2, so
// it is left out on Wayland.
void Register()
{
    std::vector<Kind> kinds{Kind::kTold, Kind::kPolling, Kind::kFilter};
    if (!qt_testing::Desktop::Wayland()) kinds.push_back(Kind::kBare);
    for (const Kind kind : kinds) {
        benchmark::RegisterBenchmark((std::string("AtRest/") + NameOf(kind)).c_str(),
                                     [kind](benchmark::State& s) { AtRest(s, kind); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    for (const Kind kind : kinds) {
        benchmark::RegisterBenchmark((std::string("Latency/") + NameOf(kind)).c_str(),
                                     [kind](benchmark::State& s) { Latency(s, kind); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    benchmark::RegisterBenchmark("Sweep/1000_motions_per_s", Sweep)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("StartPollingAgainstWatcher", StartPollingAgainstWatcher)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
}

void Summarise()
{
    // A benchmark filter on the command line may leave figures out. Looking one up with [] would
    // create it as 0, which would pass for a goal met, so each lookup is guarded by this.
    const auto has = [](const std::string& key) { return figures.count(key) != 0; };
    const auto say = [](const char* what, double figure, const char* goal, bool met) {
        // Only prints; a missed goal does not change the exit code.
        std::printf("  %-52s %10.4g   goal %-12s %s\n", what, figure, goal, met ? "met" : "missed");
    };
    const char* desktop = qt_testing::Desktop::Wayland() ? "Wayland" : "X11";
    std::printf("\nWoken at rest (%s), by thread, and Qt's events then by receiver and type:\n",
                desktop);
    for (const std::string& woken : wakers) std::printf("  %s\n", woken.c_str());
    std::printf("\nGoals (%s):\n", desktop);
    if (has("rest_wakeups_told")) {
        say("told watcher at rest, wake-ups a minute", figures["rest_wakeups_told"], "<= 1",
            figures["rest_wakeups_told"] <= 1);
        say("told watcher at rest, % of one core", figures["rest_cpu_told"], "<= 0.005",
            figures["rest_cpu_told"] <= 0.005);
    }
    if (has("latency_p95_told")) {
        say("told watcher's latency, p95 ms", figures["latency_p95_told"], "<= 2",
            figures["latency_p95_told"] <= 2);
    }
    if (has("latency_p95_told") && has("latency_p95_event_filter")) {
        const double ratio = figures["latency_p95_told"] / figures["latency_p95_event_filter"];
        say("told watcher's p95 / the event filter's", ratio, "<= 1.5", ratio <= 1.5);
    }
    if (has("sweep_told_over_none")) {
        say("sweep CPU, told watcher / none", figures["sweep_told_over_none"], "<= 1.5",
            figures["sweep_told_over_none"] <= 1.5);
    }
    std::fflush(stdout);
}

int Run(int argc, char** argv)
{
    // Opened before QApplication, which connects to its display when it is constructed, and
    // destroyed after it, as locals go in reverse order.
    const auto desktop = qt_testing::Desktop::Open();
    QApplication application(argc, argv);
    platform::qt::QtWindowSystem system;
    windowSystem = &system;
    QWidget watched;
    watched.setWindowTitle(QStringLiteral("watcher bench"));
    watched.setGeometry(100, 100, 300, 80);
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new QPushButton(QStringLiteral("Button %1").arg(i + 1), &watched);
        buttons[i]->setObjectName(QStringLiteral("button%1").arg(i + 1));
        // The buttons cover x 10 to 145 and 155 to 290 of a window 300 wide, so there is a gap of
        // 10 between them and a margin at each side.
        buttons[i]->setGeometry(10 + 145 * i, 20, 135, 40);
        buttons[i]->setFocusPolicy(Qt::NoFocus);
    }
    watched.show();
    window = &watched;
    int result = 0;
    // The whole benchmark runs inside this one timer call, with its own event loops nested in
    // application.exec(). The locals captured by reference stay alive because exec() does not
    // return before the quit() at its end.
    QTimer::singleShot(0, [&] {
        // Until the window is on screen, painted, and found under the pointer.
        Settle(500);
        // Not before: the style turns hovering on as it polishes them.
        for (QPushButton* button : buttons) {
            if (settings.noHover) button->setAttribute(Qt::WA_Hover, false);
        }
        bool found = false;
        // While Place() fails, each try costs half a second, so the window gets up to about 30
        // seconds to appear.
        for (int attempt = 0; attempt < 60 && !found; ++attempt) {
            if (!Place()) {
                Settle(500);
                continue;
            }
            Notices notices;
            // Made afresh for each try and gone at its end, so no probe is left running beside the
            // subjects measured later.
            const Subject probe(Kind::kTold, notices);
            found = Arrive(0, notices);
        }
        if (!found) {
            std::fprintf(stderr, "the window never came under the pointer\n");
            result = 1;
        } else {
            Register();
            benchmark::RunSpecifiedBenchmarks();
            Summarise();
            if (failed) result = 1;
        }
        application.quit();
    });
    const int exited = application.exec();
    // A failure of the benchmarks outranks the event loop's own exit code.
    return result != 0 ? result : exited;
}

// Takes the benchmark's own flags out of argv.
void ReadSettings(int& argc, char** argv)
{
    // Arguments not recognised here are moved down over those taken out, in their order, for the
    // benchmark library to read next. Flags act from left to right: "--brief --rest_s=5" rests for
    // 5 seconds, "--rest_s=5 --brief" for 1.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Empty if the argument is not this flag. The callers test for a value being there, not
        // for its size, so "--arrivals=0" is still taken as the flag. Text that is no number reads
        // as 0.
        const auto value = [&](const char* flag) -> std::optional<double> {
            const std::string prefix = std::string(flag) + "=";
            if (arg.rfind(prefix, 0) != 0) return std::nullopt;
            return std::atof(arg.c_str() + prefix.size());
        };
        if (arg == "--brief") {
            settings.restSeconds = 1;
            settings.arrivals = 6;
            settings.sweepSeconds = 0.3;
            settings.sweepRounds = 1;
            settings.settleMs = 300;
            settings.startPollingSeconds = 0.5;
        } else if (arg == "--no_hover") {
            settings.noHover = true;
        } else if (const auto rest = value("--rest_s")) {
            settings.restSeconds = *rest;
        } else if (const auto arrivals = value("--arrivals")) {
            settings.arrivals = static_cast<int>(*arrivals);
        } else if (const auto sweep = value("--sweep_s")) {
            settings.sweepSeconds = *sweep;
        } else if (const auto rounds = value("--sweep_rounds")) {
            // At least one, because Sweep() divides by the number of rounds.
            settings.sweepRounds = std::max(1, static_cast<int>(*rounds));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Keeps argv ended by a null pointer at its new length; the slot exists, since argc can only
    // have shrunk.
    argv[argc] = nullptr;
}

// The same run again, on sway.
int RunOnSway(char** argv)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // The 23 is the length of the text compared, its equals sign included, so that only this
        // very variable is dropped and not one whose name merely begins the same way.
        if (std::strncmp(*e, "MOUSEOVER_TEST_DESKTOP=", 23) != 0) env.emplace_back(*e);
    }
    // With the variable set, main() in the new process finds both to be false and does not start a
    // further run.
    env.emplace_back("MOUSEOVER_TEST_DESKTOP=sway");
    std::vector<char*> envp;
    // The pointers lead into env's strings, so nothing may be added to env after this.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The running program itself, whatever argv[0] says and whatever the current directory is.
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) return 1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 1;
    // A run ended by a signal has no exit code and counts as failed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace
}  // namespace mouseover

int main(int argc, char** argv)
{
    // Stays ahead of everything else, because the latency and sweep runs move the pointer from a
    // second thread while Qt works on the first.
    mouseover::x11_testing::XClient::InitThreads();
    // Copied before ReadSettings() and Initialize() take their flags out of argv, so that the run
    // on sway gets the full command line.
    std::vector<char*> original(argv, argv + argc);
    original.push_back(nullptr);
    const bool both = std::getenv("MOUSEOVER_TEST_DESKTOP") == nullptr;
    mouseover::ReadSettings(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("== %s\n", mouseover::qt_testing::Desktop::Wayland()
                               ? "Wayland: a sway of its own, headless"
                               : "X11: an X server of its own (Xvfb)");
    std::fflush(stdout);
    int result = mouseover::Run(argc, argv);
    benchmark::Shutdown();
    // The second run takes place only if the first went through and no desktop was named in the
    // environment; its result then becomes the program's.
    if (result == 0 && both) {
        std::printf("\n");
        // The new process writes to the same output, so text still held in this one's buffer would
        // appear after the other's.
        std::fflush(stdout);
        result = mouseover::RunOnSway(original.data());
    }
    return result;
}

#include "watcher_bench.moc"
