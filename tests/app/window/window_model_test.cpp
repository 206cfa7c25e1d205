// The window model without any window: which actions each state enables
// after each event, the rows the model owns (filled, edited, read-only) and
// what it shows of them, the run's course as the window sees it (start row,
// read-only list, errors, closing during a run).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/run/recording_folders.h"
#include "app/window/window_model.h"
#include "base/error.h"
#include "base/file_faults.h"
#include "base/folders.h"
#include "fake_shell.h"
#include "support/scratch_folder.h"
#include "support/synthetic_recording.h"

namespace zet {
namespace {

namespace fs = std::filesystem;

// Packs the three flags into digits in the order start, stop, open files. "101" is an idle window
// with files, "010" a run, "000" a run that is stopping.
std::string actionText(const ActionStates& actions) {
    return std::string(actions.start ? "1" : "0") + (actions.stop ? "1" : "0") + (actions.openFiles ? "1" : "0");
}

// Each test gets a scratch folder of its own and a model already attached to a fake shell with one
// output ticked. Tests that count shell calls from the beginning must allow for the call attach()
// makes.
class WindowModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing::freshScratchFolder("zet-window-model-");
        // A run needs an output ticked (without one, "Старт" only says so).
        shell.outputs.set(OutputKind::olderRecorder);
        model.attach();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes a readable recording with two channels and returns its path. The record count sets
    // how long a run stays in the file: a few records when only the outcome matters, thousands
    // when a test has to act while the file is being read.
    std::string recording(const std::string& name, int records) {
        testing::RecordingBuilder builder;
        builder.addChannel(4, u"Глубина").addChannel(1, u"Давление устьевое");
        // The seconds field wraps at 60 to stay valid, so record 60 carries the same stamp as
        // record 0. The values k and -k still differ from record to record.
        for (int k = 0; k < records; ++k) builder.addRecord(testing::stampOf(2024, 3, 1, 8, 0, k % 60), {k, -k});
        const std::string path = (folder / name).string();
        testing::writeFile(path, builder.image());
        return path;
    }

    fs::path folder;
    // The shell must stay declared before the model: members are built in this order and destroyed
    // in reverse, and the model is constructed with the shell.
    FakeShell shell;
    WindowModel model{shell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"}};
};

// Running and Stopping exist only inside start(), so the test reaches them from the yield
// observer; the idle situations are set up by plain calls.
enum class Situation { IdleEmpty, IdleWithFiles, Running, Stopping, IdleAfterRun };
enum class Event { ChooseFiles, CancelChooser, GiveZetFiles, GiveOtherFiles, Stop, ListChanged, Close };

TEST_F(WindowModelTest, ActionsOfEveryStateAfterEveryEvent) {
    using State = WindowModel::State;
    // This local Row hides zet::Row inside the test. Its listReplaced tells whether the shell
    // should end up with the chosen paths or keep those it had before the event.
    struct Row {
        const char* name;
        Situation situation;
        Event event;
        const char* actions;  // "Старт", "Стоп", "Открыть..." enabled
        State state;
        bool listReplaced;
    };
    // Not every pair of situation and event is listed. A close request changes no action or state
    // while idle, but during a run it acts like a stop.
    const Row rows[] = {
        {"idle empty: files chosen", Situation::IdleEmpty, Event::ChooseFiles, "101", State::Idle, true},
        {"idle empty: chooser cancelled", Situation::IdleEmpty, Event::CancelChooser, "001", State::Idle, false},
        {"idle empty: .zet files given", Situation::IdleEmpty, Event::GiveZetFiles, "101", State::Idle, true},
        {"idle empty: other files given", Situation::IdleEmpty, Event::GiveOtherFiles, "001", State::Idle, false},
        {"idle empty: stop", Situation::IdleEmpty, Event::Stop, "001", State::Idle, false},
        {"idle empty: list changed", Situation::IdleEmpty, Event::ListChanged, "001", State::Idle, false},
        {"idle empty: close", Situation::IdleEmpty, Event::Close, "001", State::Idle, false},
        {"idle with files: files chosen", Situation::IdleWithFiles, Event::ChooseFiles, "101", State::Idle, true},
        {"idle with files: chooser cancelled", Situation::IdleWithFiles, Event::CancelChooser, "101", State::Idle,
         false},
        {"idle with files: other files given", Situation::IdleWithFiles, Event::GiveOtherFiles, "101", State::Idle,
         false},
        {"idle with files: stop", Situation::IdleWithFiles, Event::Stop, "101", State::Idle, false},
        {"idle with files: list changed", Situation::IdleWithFiles, Event::ListChanged, "101", State::Idle, false},
        {"running: files chosen", Situation::Running, Event::ChooseFiles, "010", State::Running, false},
        {"running: .zet files given", Situation::Running, Event::GiveZetFiles, "010", State::Running, false},
        {"running: list changed", Situation::Running, Event::ListChanged, "010", State::Running, false},
        {"running: stop", Situation::Running, Event::Stop, "000", State::Stopping, false},
        {"running: close", Situation::Running, Event::Close, "000", State::Stopping, false},
        {"stopping: list changed", Situation::Stopping, Event::ListChanged, "000", State::Stopping, false},
        {"stopping: stop again", Situation::Stopping, Event::Stop, "000", State::Stopping, false},
        {"stopping: files given", Situation::Stopping, Event::GiveZetFiles, "000", State::Stopping, false},
        {"stopping: close", Situation::Stopping, Event::Close, "000", State::Stopping, false},
        {"after a run: files chosen", Situation::IdleAfterRun, Event::ChooseFiles, "101", State::Idle, true},
        {"after a run: list changed", Situation::IdleAfterRun, Event::ListChanged, "101", State::Idle, false},
        {"after a run: close", Situation::IdleAfterRun, Event::Close, "101", State::Idle, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new shell and model for each row keep one row's event from leaking into the next; the
        // fixture's own pair stays unused here.
        FakeShell rowShell;
        rowShell.outputs.set(OutputKind::olderRecorder);
        WindowModel rowModel(rowShell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        rowModel.attach();
        // The file is long enough for start() to yield while reading it, which the Running and
        // Stopping rows depend on.
        const std::vector<std::string> initial{recording("long.zet", 4000)};
        // These two files are never created. That is enough because no run starts after they are
        // listed; the upper-case extension also checks that the filter ignores case.
        const std::vector<std::string> chosen{(folder / "chosen.zet").string(), (folder / "second.ZET").string()};
        if (row.situation != Situation::IdleEmpty) rowModel.filesChosen(initial);
        if (row.situation == Situation::IdleAfterRun) rowModel.start();
        // Taken after the setup but before the event, so for IdleAfterRun it holds the list as the
        // run left it.
        const std::vector<std::string> before = rowShell.paths;

        const auto fire = [&] {
            switch (row.event) {
                case Event::ChooseFiles: rowModel.filesChosen(chosen); break;
                case Event::CancelChooser: rowModel.filesChosen({}); break;
                case Event::GiveZetFiles: rowModel.filesGiven({"/x/readme.txt", chosen[0], chosen[1]}); break;
                // Neither path ends in .zet: the second only has it in the middle of the name, so
                // nothing is taken and the list stays.
                case Event::GiveOtherFiles: rowModel.filesGiven({"/x/readme.txt", "/x/a.zet.bak"}); break;
                case Event::Stop: rowModel.stop(); break;
                case Event::ListChanged: rowModel.listChanged(); break;
                case Event::Close: rowModel.closeRequested(); break;
            }
        };
        std::string actions;
        std::string modelActions;
        State state{};
        std::vector<std::string> after;
        // start() returns only when the run is over, so an event meant for a run has to be fired
        // from inside the yield observer.
        if (row.situation == Situation::Running || row.situation == Situation::Stopping) {
            bool fired = false;
            rowModel.setYieldObserver([&] {
                // The observer is called many times in a run, but the event may be fired just
                // once. Later calls would overwrite what was captured right after it.
                if (fired) return;
                fired = true;
                // The first stop() brings the model into Stopping; the event under test then
                // follows in the same yield.
                if (row.situation == Situation::Stopping) rowModel.stop();
                fire();
                // Captured here and compared after the run, because by the time start() returns
                // the model is idle again and these values are gone.
                actions = actionText(rowShell.shown);
                modelActions = actionText(rowModel.actions());
                state = rowModel.state();
                after = rowShell.paths;
            });
            rowModel.start();
            // If the run never yielded, the captured values would be blank and the checks below
            // would fail with misleading messages.
            ASSERT_TRUE(fired);
        } else {
            fire();
            actions = actionText(rowShell.shown);
            modelActions = actionText(rowModel.actions());
            state = rowModel.state();
            after = rowShell.paths;
        }
        EXPECT_EQ(actions, row.actions);
        // The shell's picture and the model's own answer are compared separately, so a change that
        // was made but not passed to the shell is noticed.
        EXPECT_EQ(modelActions, row.actions);
        EXPECT_EQ(state, row.state);
        EXPECT_EQ(after, row.listReplaced ? chosen : before);
    }
}

TEST_F(WindowModelTest, StartsIdleWithAnEmptyEditableList) {
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
    EXPECT_EQ(actionText(shell.shown), "001");
    // Before the first run runState() already reads kStopRequested, so that value alone does not
    // mean that someone pressed stop.
    EXPECT_EQ(model.runState(), kStopRequested);
    EXPECT_TRUE(model.listEditable());
}

TEST_F(WindowModelTest, ARunMakesTheListReadOnlyOnceAndEndsIdle) {
    shell.outputs = OutputChoices{OutputKind::olderRecorder};
    const std::string a = recording("a.zet", 3);
    const std::string b = recording("b.zet", 3);
    model.filesChosen({a, b});
    EXPECT_TRUE(model.listEditable());
    std::string actionsDuringRun;
    // Overwritten at each yield, so it holds what the shell showed at the last yield of the run.
    model.setYieldObserver([&] { actionsDuringRun = actionText(shell.shown); });
    model.start();
    EXPECT_EQ(actionsDuringRun, "010");
    EXPECT_EQ(actionText(shell.shown), "101");
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
    EXPECT_EQ(model.runState(), kRunning);  // a finished run leaves runState as it was
    EXPECT_TRUE(model.listReadOnly());
    EXPECT_EQ(shell.results, (std::vector<std::string>{ChangeFileExt(a, ".6110"), ChangeFileExt(b, ".6110")}));
    model.start();
    // The second run finds the list read-only already and doesn't tell the shell again, so the
    // count stays 1 after two runs.
    EXPECT_EQ(shell.readOnlyCalls, 1);
    EXPECT_TRUE(model.listReadOnly());
}

TEST_F(WindowModelTest, ConvertsEveryRowFromTheFirst) {
    const std::vector<std::string> paths{recording("a.zet", 2), recording("b.zet", 2), recording("c.zet", 2)};
    model.filesChosen(paths);
    // Old texts are put in the shell so that a row the run skipped would still say "earlier" and
    // fail the comparison.
    shell.results = {"earlier", "earlier", "earlier"};
    model.start();
    for (std::size_t row = 0; row < paths.size(); ++row)
        EXPECT_EQ(shell.results[row], ChangeFileExt(paths[row], ".6110"));
}

TEST_F(WindowModelTest, NoOutputTickedSaysSoAndRunsNothing) {
    const std::string a = recording("a.zet", 2);
    model.filesChosen({a});
    shell.outputs = {};
    // Drops the calls made by attach() and filesChosen(), so the next check proves that the error
    // is the only thing the shell hears: no action changes and the list doesn't turn read-only.
    shell.calls.clear();
    model.start();
    EXPECT_EQ(shell.calls, std::vector<std::string>{"error"});
    EXPECT_EQ(shell.errors, std::vector<std::string>{std::string(WindowModel::kNoOutputChosen)});
    EXPECT_EQ(shell.errors[0], "Не выбран ни один формат: отметьте .6110, .mdb или .log");
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
    EXPECT_EQ(model.runState(), kStopRequested);  // no run began
    EXPECT_TRUE(model.listEditable());
    EXPECT_EQ(shell.results, std::vector<std::string>{""});
    // The empty result text alone would not prove that nothing was written, so the disk is checked
    // too.
    EXPECT_FALSE(fs::exists(ChangeFileExt(a, ".6110")));

    // A box ticked, the same list runs.
    shell.outputs.set(OutputKind::medco);
    model.start();
    // Still the one message from the refused start: the run that follows adds none.
    EXPECT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.results, std::vector<std::string>{ChangeFileExt(a, ".mdb")});
}

TEST_F(WindowModelTest, AnEmptyListChangesOnlyTheActions) {
    model.start();
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
    EXPECT_EQ(model.runState(), kRunning);
    EXPECT_TRUE(shell.errors.empty());
    // The calls aren't cleared first, so the leading "actions 001" comes from attach(). start()
    // adds the other three: actions of a run, the list turned read-only, then idle actions with
    // start disabled because there are no rows.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"actions 001", "actions 010", "read-only", "actions 001"}));
}

TEST_F(WindowModelTest, OutputChoicesAreReadOncePerRun) {
    const std::string a = recording("a.zet", 3);
    const std::string b = recording("b.zet", 3);
    model.filesChosen({a, b});
    shell.outputs = OutputChoices{OutputKind::olderRecorder};
    // The ticked box changes at the first yield, while the first recording is in progress. The
    // second still gets .6110, so the run works from the choices it read at its start.
    model.setYieldObserver([&] { shell.outputs = OutputChoices{OutputKind::cerberus}; });
    model.start();
    EXPECT_EQ(shell.results[1], ChangeFileExt(b, ".6110"));
    EXPECT_FALSE(fs::exists(ChangeFileExt(b, ".log")));
}

TEST_F(WindowModelTest, AFailedRecordingIsToldInItsRowAndTheRunGoesOn) {
    const std::string good = recording("good.zet", 2);
    // Never written to disk, so opening it fails in the middle of the list, with a good file on
    // either side.
    const std::string missing = (folder / "missing.zet").string();
    const std::string later = recording("later.zet", 2);
    model.filesChosen({good, missing, later});
    shell.outputs.set(OutputKind::olderRecorder);
    shell.calls.clear();
    model.start();
    // One message once the window is idle again, naming the count and the error.
    ASSERT_EQ(shell.errors.size(), 1u);
    // rfind(text, 0) == 0 asks whether the string starts with text. The reason after the path is
    // left open, since its wording may depend on the system.
    EXPECT_EQ(shell.errors[0].rfind("Не удалось преобразовать 1 файл из 3:\n" + missing + ": ", 0), 0u)
        << shell.errors[0];
    // The error comes after "actions 101": the message is held back until the run is over and the
    // window is usable again, instead of interrupting the remaining files.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"actions 010", "read-only", "actions 101", "error"}));
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
    EXPECT_EQ(shell.results[0], ChangeFileExt(good, ".6110"));
    EXPECT_EQ(shell.results[1].rfind("ошибка: " + missing + ": ", 0), 0u) << shell.results[1];
    // The file after the failed one is converted, so a failure costs just its own row.
    EXPECT_EQ(shell.results[2], ChangeFileExt(later, ".6110"));
}

// The Russian noun follows the count: 1 and 21 take "файл", 2 takes "файла", 5 and 11 take
// "файлов". 11 ends in 1 but is an exception. With a single failure the error itself is quoted;
// with more, the text points to the result column.
TEST(WindowModelTexts, FailuresAreCountedInWords) {
    struct Case {
        std::size_t failed, converted;
        const char* text;
    } cases[] = {
        {1, 1, "Не удалось преобразовать 1 файл из 1:\nошибка"},
        {2, 6, "Не удалось преобразовать 2 файла из 6: причина указана в столбце «Результат» у каждого."},
        {5, 6, "Не удалось преобразовать 5 файлов из 6: причина указана в столбце «Результат» у каждого."},
        {11, 30, "Не удалось преобразовать 11 файлов из 30: причина указана в столбце «Результат» у каждого."},
        {21, 30, "Не удалось преобразовать 21 файл из 30: причина указана в столбце «Результат» у каждого."},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowModel::failuresText(c.failed, c.converted, "ошибка"), c.text);
}

// What each row says after each of two runs: only what the latest run did.
TEST_F(WindowModelTest, RowsTellOfTheLatestRunOnly) {
    std::vector<std::string> files;
    // part2.zet gets 3000 records, the others 3, so the stop case has time to act while the second
    // file is being read.
    for (int k = 1; k <= 4; ++k) files.push_back(recording("part" + std::to_string(k) + ".zet", k == 2 ? 3000 : 3));
    const std::string corrupt = (folder / "part3.zet").string();
    model.filesChosen(files);
    // k counts from 0 here while the file names count from 1: ext(2, ".log") belongs to part3.zet.
    const auto ext = [&](int k, const char* extension) { return ChangeFileExt(files.at(std::size_t(k)), extension); };
    const std::string notStarted(WindowModel::kNotStarted);

    // First run: .6110 and .log, all four.
    shell.outputs = OutputChoices{OutputKind::olderRecorder, OutputKind::cerberus};
    model.start();
    EXPECT_TRUE(shell.errors.empty());
    // With two outputs the row lists both paths, .6110 before .log, separated by a comma and a
    // space.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(shell.results[std::size_t(k)], ext(k, ".6110") + ", " + ext(k, ".log"));

    // The cases share one model and list, and each starts from the results the previous run left.
    // Their order therefore matters. The strings in results are beginnings, not whole texts.
    struct Case {
        const char* name;
        OutputChoices outputs;
        bool stopInSecond;    // "Стоп" while the second recording is read
        bool thirdCorrupt;    // the third recording is no recording
        std::vector<std::string> results;
        std::size_t errors;
    } cases[] = {
        {"the ticked outputs changed", OutputChoices{OutputKind::cerberus}, false, false,
         {ext(0, ".log"), ext(1, ".log"), ext(2, ".log"), ext(3, ".log")}, 0},
        {"a stop", OutputChoices{OutputKind::olderRecorder}, true, false,
         {ext(0, ".6110"), "остановлено", notStarted, notStarted}, 0},
        {"a failure", OutputChoices{OutputKind::olderRecorder}, false, true,
         {ext(0, ".6110"), ext(1, ".6110"), "ошибка: " + corrupt, ext(3, ".6110")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven bytes replace the recording for good; nothing restores it. This case has to stay
        // last, or a later one would find part3.zet unreadable.
        if (c.thirdCorrupt) testing::writeFile(corrupt, std::vector<std::byte>(7, std::byte{1}));
        shell.outputs = c.outputs;
        // Errors pile up in the shell across runs, so they are cleared to count those of this run
        // alone.
        shell.errors.clear();
        int yields = 0;
        model.setYieldObserver([&] {
            // Cleared as the run starts, before the first recording is read.
            if (yields++ == 0) {
                for (const std::string& result : shell.results) EXPECT_EQ(result.rfind("/", 0), std::string::npos);
            }
            // Both conditions are needed: the second row must show its progress text, and more
            // than 20 yields must have passed. The stop then lands inside the second file, after
            // the first is done.
            if (c.stopInSecond && model.rows().at(1).result.rfind("Выполнено", 0) == 0 && yields > 20) model.stop();
        });
        model.start();
        // The observer refers to c and yields of this pass, so it is dropped before they go out of
        // scope.
        model.setYieldObserver({});
        ASSERT_EQ(shell.results.size(), c.results.size());
        for (std::size_t row = 0; row < c.results.size(); ++row)
            EXPECT_EQ(shell.results[row].rfind(c.results[row], 0), 0u) << row << ": " << shell.results[row];
        EXPECT_EQ(shell.errors.size(), c.errors);
        // The shell's texts are compared with the model's rows, so the two can't drift apart after
        // a stop or a failure.
        for (std::size_t row = 0; row < c.results.size(); ++row) EXPECT_EQ(model.rows()[row].result, shell.results[row]);
    }
}

TEST_F(WindowModelTest, ClosingDuringARunStopsThenClosesAfterTheRunReturned) {
    model.filesChosen({recording("a.zet", 3000), recording("b.zet", 3)});
    // Turns true when closeRequested() answers false, which means the window must not close yet.
    // It also splits the observer into the first yield and those that follow.
    bool refused = false;
    int yieldsAfterClose = 0;
    model.setYieldObserver([&] {
        if (refused) {
            ++yieldsAfterClose;
            // The close must not reach the shell while start() is still on the call stack, even
            // though the stop has already been requested.
            EXPECT_EQ(shell.closes, 0);
            return;
        }
        refused = !model.closeRequested();
        EXPECT_EQ(model.runState(), kStopRequested);
    });
    model.start();
    EXPECT_TRUE(refused);
    // The request refused during the run is remembered and carried out once as the run ends, after
    // all the other shell calls.
    EXPECT_EQ(shell.closes, 1);
    EXPECT_EQ(shell.calls.back(), "close");
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
    EXPECT_EQ(shell.results[1], "не начато");  // the run ended with the first file
    // When idle the request is simply allowed. The caller closes the window itself, so the count
    // stays at 1.
    EXPECT_TRUE(model.closeRequested());
    EXPECT_EQ(shell.closes, 1);
}

TEST_F(WindowModelTest, StopEndsTheRunAfterTheFileInProgress) {
    model.filesChosen({recording("a.zet", 3000), recording("b.zet", 3)});
    // Two channels a record: the stop comes while record 5 is read.
    int yields = 0;
    model.setYieldObserver([&] {
        if (++yields == 10) model.stop();
    });
    model.start();
    EXPECT_EQ(model.state(), WindowModel::State::Idle);
    // A stopped run leaves kStopRequested behind, while one that finishes leaves kRunning; state()
    // is Idle in both cases.
    EXPECT_EQ(model.runState(), kStopRequested);
    EXPECT_EQ(actionText(shell.shown), "101");
    // The interrupted file and the file never reached get different texts, so the user can tell
    // which one was cut off.
    EXPECT_EQ(shell.results[0], "остановлено");
    EXPECT_EQ(shell.results[1], "не начато");
}

TEST_F(WindowModelTest, EventsAreLetThroughOnlyWhenTheIntervalHasPassed) {
    model.filesChosen({recording("a.zet", 2000)});
    // An hour can't pass during this short run, so no events are let through. With an interval of
    // zero the same file must give at least one pass; the exact number is left open.
    model.setEventInterval(std::chrono::hours(1));
    model.start();
    EXPECT_EQ(shell.eventPasses, 0);
    model.setEventInterval(std::chrono::nanoseconds(0));
    model.start();
    EXPECT_GT(shell.eventPasses, 0);
}

TEST_F(WindowModelTest, GivenOrChosenFilesFillTheRowsTheShellShows) {
    // The files are empty because nothing here is run: only names and folders matter. "none" holds
    // no recording, and "part" has one recording beside a subfolder that can't be read.
    for (const char* name :
         {"in/b.zet", "in/a.ZET", "in/sub/c.zet", "in/notes.txt", "none/x.log", "part/e.zet", "part/locked/f.zet"}) {
        fs::create_directories((folder / name).parent_path());
        testing::writeFile((folder / name).string(), {});
    }
    const auto at = [&](const std::string& name) { return joinPath(folder.string(), name); };
    const std::string in = at("in");
    const std::string sep(1, native::preferredSeparator());
    // The same error number is injected below and used to build the expected reason, so the text
    // matches on any platform.
    const int denied = native::systemErrorOf(native::FailureKind::accessDenied);
    const std::string lockedReason = "cannot read the folder: " + systemErrorText(denied);
    // errors has a default, so cases that expect no message leave it out.
    struct Case {
        const char* name;
        bool given;  // from the command line or a drop, else from the dialog
        std::vector<std::string> paths;
        std::vector<std::string> rows;
        std::vector<std::string> errors = {};
    } cases[] = {
        {"chosen", false, {"/d/a.zet", "/d/b.txt"}, {"/d/a.zet", "/d/b.txt"}},
        {"given: .zet files only", true, {"/d/a.zet", "/d/b.txt", "/d/C.ZET"}, {"/d/a.zet", "/d/C.ZET"}},
        {"chooser cancelled: the rows stay", false, {}, {"/d/earlier.zet"}},
        {"nothing to take: the rows stay", true, {"/d/b.txt"}, {"/d/earlier.zet"}},
        {"given: a folder's recordings in path order, among files",
         true,
         {"/d/x.zet", in, "/d/y.txt"},
         {"/d/x.zet", in + sep + "a.ZET", in + sep + "b.zet", in + sep + "sub" + sep + "c.zet"}},
        {"given: a folder without recordings: told, the rows stay", true, {at("none")}, {"/d/earlier.zet"},
         {at("none") + ": no .zet recording in this folder or its subfolders"}},
        {"chosen: a folder stays a row", false, {in}, {in}},
        {"given: a subfolder that cannot be read is told", true, {at("part")}, {at("part") + sep + "e.zet"},
         {at("part") + sep + "locked: " + lockedReason}},
        {"given: only a folder that cannot be read: told, the rows stay", true, {at("part/locked")},
         {"/d/earlier.zet"}, {at("part/locked") + ": " + lockedReason}},
    };
    // "locked" cannot be read (through the fault seam: root reads any folder).
    const native::FileFaultScope scope([&](const native::FileCall& call) {
        // The fault hits the opening of anything whose last path part is "locked". e.zet beside it
        // is still found, while f.zet inside can't be reached.
        const bool locked = call.operation == native::FileOperation::open && fileNameOf(call.path) == "locked";
        return locked ? native::FileFault::failWith(denied) : native::FileFault::none();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell caseShell;
        WindowModel caseModel(caseShell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        caseModel.attach();
        // This row shows which way a case went: it is replaced when something was taken and is
        // still there when nothing was.
        caseModel.filesChosen({"/d/earlier.zet"});
        if (c.given) {
            caseModel.filesGiven(c.paths);
            // Rows and errors of a given folder are compared only after its scan is finished.
            // Files from the dialog need no such step, because there a folder is kept as a plain
            // row.
            ASSERT_TRUE(finishScan(caseModel, caseShell));
        } else {
            caseModel.filesChosen(c.paths);
        }
        std::vector<Row> expected;
        for (const std::string& path : c.rows) expected.push_back({path, "", {}});
        EXPECT_EQ(caseModel.rows(), expected);
        EXPECT_EQ(caseShell.paths, c.rows);
        // The vector holds one empty string for each row: filling the list shows no result before
        // a run.
        EXPECT_EQ(caseShell.results, std::vector<std::string>(c.rows.size()));
        EXPECT_EQ(caseShell.errors, c.errors);
    }
}

TEST_F(WindowModelTest, TheRunConvertsTheModelsRowsAndKeepsTheirResults) {
    shell.outputs.set(OutputKind::olderRecorder);
    const std::string a = recording("a.zet", 3);
    const std::string b = recording("b.zet", 3);
    model.filesChosen({a, b});
    // What the shell shows is only shown: the run reads the model's rows.
    shell.paths = {"/nowhere/x.zet", "/nowhere/y.zet"};
    model.start();
    EXPECT_TRUE(shell.errors.empty());
    // The paths of the model must come back unchanged with their own outputs beside them; had the
    // run read the shell's made-up paths, both rows would hold errors.
    const std::vector<Row> expected{{a, ChangeFileExt(a, ".6110"), {}}, {b, ChangeFileExt(b, ".6110"), {}}};
    EXPECT_EQ(model.rows(), expected);
    EXPECT_EQ(shell.results, (std::vector<std::string>{expected[0].result, expected[1].result}));
}

// A row whose output would replace the recording of another row is
// refused in its row before anything of it is written; the others go on.
TEST_F(WindowModelTest, ARowWhoseOutputWouldReplaceAnotherRowsRecordingIsRefused) {
    shell.outputs.set(OutputKind::olderRecorder);
    shell.outputs.set(OutputKind::cerberus);
    const std::string a = recording("a.zet", 3);
    const std::string b = recording("b.zet", 3);
    const std::string log = recording("a.log", 3);
    // Read before the run, so the comparison at the end shows that the recording was not touched.
    const std::vector<std::byte> logBytes = testing::readFile(log);
    // a.zet and a.log differ only in extension, so the .log output of the first row has the name
    // of the third row's recording. b.zet has no such neighbour.
    model.filesChosen({a, b, log});
    model.start();
    ASSERT_EQ(model.rows().size(), 3u);
    // The .6110 output of a.zet collides with nothing, yet the result names no output: one
    // collision refuses the whole row, and the message gives the input, the output and the
    // recording at risk.
    EXPECT_EQ(model.rows()[0].result, "ошибка: " + a + ": not converted: its output " + ChangeFileExt(a, ".log") +
                                          " would replace the recording " + log);
    EXPECT_EQ(model.rows()[1].result, ChangeFileExt(b, ".6110") + ", " + ChangeFileExt(b, ".log"));
    EXPECT_EQ(testing::readFile(log), logBytes);
}

// Row 1 starts with a path that doesn't exist, and the edit would replace it with a real
// recording. Whether the edit was taken then shows in the path, in the output on disk and in the
// number of errors.
TEST_F(WindowModelTest, AnEditTakesEffectOnlyBeforeTheFirstRun) {
    enum class When { BeforeRun, DuringFirstRun, AfterRun };
    struct Case {
        const char* name;
        When when;
        // The list has two rows, so row 2 is just past its end; such an edit must change nothing.
        std::size_t row;
        bool taken;
    } cases[] = {
        {"before the first run", When::BeforeRun, 1, true},
        {"before the first run, a row the list lacks", When::BeforeRun, 2, false},
        {"during the first run", When::DuringFirstRun, 1, false},
        {"after a run", When::AfterRun, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell caseShell;
        caseShell.outputs.set(OutputKind::olderRecorder);
        WindowModel caseModel(caseShell, DateTimeFormats{"%d.%m.%Y", "%H:%M:%S"});
        caseModel.attach();
        const std::string typed = (folder / "typo.zet").string();  // no such file
        const std::string other = recording("other.zet", 2);
        const std::string edited = recording("edited.zet", 2);
        caseModel.filesChosen({other, typed});
        // Counts attempts, not successes. It proves that edits were tried during the run;
        // otherwise the case could pass without testing anything.
        int editsDuringRun = 0;
        if (c.when == When::DuringFirstRun) {
            caseModel.setYieldObserver([&] {
                caseModel.rowEdited(c.row, edited);
                ++editsDuringRun;
            });
        }
        if (c.when != When::BeforeRun) caseModel.start();
        EXPECT_EQ(editsDuringRun > 0, c.when == When::DuringFirstRun);
        // The first run has already reported the missing file in the cases that had one. Clearing
        // leaves just the errors of the run below.
        caseShell.errors.clear();
        // Without this the observer would repeat the edit during the run below, and the edit count
        // would no longer belong to the first run.
        caseModel.setYieldObserver(nullptr);
        if (c.when != When::DuringFirstRun) caseModel.rowEdited(c.row, edited);
        EXPECT_EQ(caseModel.rows().size(), 2u);
        EXPECT_EQ(caseModel.rows()[0].path, other);
        EXPECT_EQ(caseModel.rows()[1].path, c.taken ? edited : typed);

        // The next run converts the row's path as the model holds it.
        fs::remove(ChangeFileExt(edited, ".6110"));
        caseModel.start();
        EXPECT_EQ(fs::exists(ChangeFileExt(edited, ".6110")), c.taken);
        // A taken edit leaves two good files and no error. Otherwise the missing file is still
        // listed and fails once.
        EXPECT_EQ(caseShell.errors.size(), c.taken ? 0u : 1u);
        EXPECT_TRUE(caseModel.listReadOnly());
    }
}

// The extension must end the whole path, in any mix of case. "/a.zet/file" has it on a folder,
// "/a/zet" lacks the dot and "/a/.zetx" goes on after it. ".zet" is kept although nothing stands
// before the dot.
TEST(WindowModelFiles, KeepsOnlyZetFiles) {
    struct Case {
        const char* name;
        std::vector<std::string> given;
        std::vector<std::string> kept;
    } cases[] = {
        {"none", {}, {}},
        {"lower and upper case", {"/a/x.zet", "/a/Y.ZET", "/a/z.Zet"}, {"/a/x.zet", "/a/Y.ZET", "/a/z.Zet"}},
        {"others dropped, order kept", {"/a/1.zet", "/a/n.txt", "/a/2.zet"}, {"/a/1.zet", "/a/2.zet"}},
        {"extension only in a folder", {"/a.zet/file", "/a/zet", "/a/.zetx"}, {}},
        {"Cyrillic names", {"/данные/запись 1.zet"}, {"/данные/запись 1.zet"}},
        {"Windows paths", {"C:\\Данные\\a.zet", "C:\\a.zet\\b"}, {"C:\\Данные\\a.zet"}},
        {"too short", {"zet", ".zet"}, {".zet"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowModel::zetFilesAmong(c.given), c.kept) << c.name;
}

// A caption typed in place names a file of the row's folder unless it is
// absolute: not one of the program's current directory.
TEST_F(WindowModelTest, AnEditedCaptionIsTakenAgainstTheRowsFolder) {
    fs::create_directories(folder / "sub");
    // Neither the listed file nor the typed ones are created: an edit works on the path alone and
    // doesn't ask whether the file exists.
    const std::string listed = (folder / "sub" / "a.zet").string();
    const std::string elsewhere = (folder / "elsewhere.zet").string();
    // "../d.zet" typed on a row in sub must come out as d.zet in the folder above, with the ".."
    // resolved and not left in the path.
    struct Case {
        const char* name;
        std::string typed;
        std::string row;
    } cases[] = {
        {"a name", "b.zet", (folder / "sub" / "b.zet").string()},
        {"a name in a subfolder", "deeper/c.zet", (folder / "sub" / "deeper" / "c.zet").string()},
        {"up a folder", "../d.zet", (folder / "d.zet").string()},
        {"an absolute path", elsewhere, elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the list in each pass, so an edit is taken against the original row and not
        // against the result of the previous case. No run happens here, so the list stays
        // editable.
        model.filesGiven({listed});
        model.rowEdited(0, c.typed);
        ASSERT_EQ(model.rows().size(), 1u);
        EXPECT_EQ(model.rows()[0].path, c.row);
    }
}

TEST_F(WindowModelTest, ADropMayHoldRecordingsWhenAFolderOrAZetFileIsAmongIt) {
    // The folder is left empty on purpose: being a folder is enough for a drop to be accepted, and
    // whether it holds recordings is not looked up at this point.
    fs::create_directories(folder / "in");
    const std::string in = joinPath(folder.string(), "in");
    // One suitable item is enough, wherever it stands among the others. "/d/nothing-here" has no
    // .zet ending and is not an existing folder, so that drop is refused.
    struct Case {
        const char* name;
        std::vector<std::string> dropped;
        bool taken;
    } cases[] = {
        {"a .zet file", {"/d/a.txt", "/d/a.ZET"}, true},
        {"a folder", {"/d/a.txt", in}, true},
        {"other files", {"/d/a.txt", "/d/nothing-here"}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowModel::mayHoldRecordings(c.dropped), c.taken) << c.name;
}

}  // namespace
}  // namespace zet
