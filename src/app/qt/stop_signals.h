// SIGTERM, SIGHUP and SIGINT as stops of the window (a logout, a service
// manager, `kill`, the terminal it was started from closed or Ctrl-C in it).
//
// The first of them closes the window as its close box does: during a run
// the run stops at its next yield (the finished outputs kept, the one being
// written thrown away) and the window closes once the run has returned;
// idle, it closes at once. A second one ends the program at once, after
// removing the unfinished outputs (removeUnfinishedOutputs).
//
// The handler runs on whichever thread the system picks and only counts and
// writes one byte into a pipe (both async-signal-safe); the pipe's other end
// is watched by a QSocketNotifier on the GUI thread, which closes the
// window, also while a run lets the window's events through. One object at a
// time; it restores the signals' earlier handling when destroyed.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class QWidget;

namespace zet::gui {

class StopSignals : public QObject {
public:
    // Closes `window` at the first signal.
    explicit StopSignals(QWidget& window);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // How many signals came so far.
    static int received() noexcept;

private:
    void onSignalled();

    QWidget& window_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zet::gui
