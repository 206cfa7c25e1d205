// The main window: controls and actions, and the shell the window model
// drives.
//
// Every handler runs on the GUI thread, some of them re-entrantly inside the
// run's yields. Handlers pass their event to the model; only the model
// decides which actions are enabled (showActions). No file is parsed or
// written here: the run does that through ConversionRun.
#include "app/qt/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QClipboard>
#include <QDesktopServices>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "app/qt/app_icon.h"
#include "app/qt/preview_window.h"
#include "base/version.h"
#include "export/date_time_format.h"

namespace {

QStringList runOpenDialog(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Файлы ЗЕТ(*.zet)"));
    // The dialog's design has "-1" as its default extension; kept as it is.
    dialog.setDefaultSuffix(QStringLiteral("-1"));
    // Qt's own dialog opens small enough to cut its size and date columns:
    // open it wide enough to read them, within the screen, with the columns
    // after the name as wide as their contents.
    dialog.setViewMode(QFileDialog::Detail);
    QSize size(900, 540);
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    dialog.resize(size);
    if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

void showErrorBox(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, parent->windowTitle(), message);
}

// A push button that shows an action the way a bound VCL button does: its
// caption (dots and all) and its enabled state, triggering it when clicked.
void bindButton(QPushButton* button, QAction* action) {
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

QString qtText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent),
      chooseFiles_(runOpenDialog),
      reportError_(showErrorBox),
      openFolder_([](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }),
      chooseFolder_([](QWidget* owner, const QString& startIn) {
          return QFileDialog::getExistingDirectory(owner, QStringLiteral("Папка для результатов"), startIn);
      }),
      model_(*this, zet::DateTimeFormats::fromUserLocale()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ЗЕТ Конвертер " ZET_VERSION));
    setWindowIcon(zet::gui::applicationIcon());
    QFont font(qtText(zet::layout::kFontName));
    font.setPixelSize(zet::layout::kFontPixelSize);
    setFont(font);
    setFixedSize(kClientWidth, kClientHeight);

    createActions();
    createControls();
    connectHandlers();
    model_.attach();
}

TfrmMain::~TfrmMain() {
    // No note of the search may come to a window going away.
    model_.endScan();
}

void TfrmMain::createActions() {
    const auto make = [this](const char* name, const QString& caption, bool enabled) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    aConvert = make("aConvert", QStringLiteral("Преобразовать..."), true);
    aOpen = make("aOpen", QStringLiteral("Открыть..."), true);
    aOpenFiles = make("aOpenFiles", QStringLiteral("Открыть..."), true);
    aStart = make("aStart", QStringLiteral("Старт"), false);
    aStop = make("aStop", QStringLiteral("Стоп"), false);
    // Enabled at any time: a folder set during a run counts from its next
    // recording on.
    aMore = make("aMore", qtText(zet::layout::kControls[zet::layout::controlIndex("btnMore")].caption), true);
}

void TfrmMain::createControls() {
    using zet::layout::ControlKind;
    // Created in the table's order, which is the tab order.
    QWidget* previous = nullptr;
    for (const zet::layout::Control& place : zet::layout::kControls) {
        QWidget* created = nullptr;
        switch (place.kind) {
            case ControlKind::List:
                lvFiles = new QTableWidget(0, int(zet::layout::kListColumns.size()), this);
                created = lvFiles;
                break;
            case ControlKind::Button: {
                auto* button = new QPushButton(this);
                bindButton(button, findChild<QAction*>(qtText(place.action), Qt::FindDirectChildrenOnly));
                created = button;
                break;
            }
            case ControlKind::CheckBox:
                created = new QCheckBox(qtText(place.caption), this);
                break;
        }
        created->setObjectName(qtText(place.name));
        created->setGeometry(place.left, place.top, place.width, place.height);
        if (previous != nullptr) QWidget::setTabOrder(previous, created);
        previous = created;
    }
    btnAdd = findChild<QPushButton*>(QStringLiteral("btnAdd"), Qt::FindDirectChildrenOnly);
    Button2 = findChild<QPushButton*>(QStringLiteral("Button2"), Qt::FindDirectChildrenOnly);
    Button1 = findChild<QPushButton*>(QStringLiteral("Button1"), Qt::FindDirectChildrenOnly);
    chb6110 = findChild<QCheckBox*>(QStringLiteral("chb6110"), Qt::FindDirectChildrenOnly);
    chbMDB = findChild<QCheckBox*>(QStringLiteral("chbMDB"), Qt::FindDirectChildrenOnly);
    cbCerberus = findChild<QCheckBox*>(QStringLiteral("cbCerberus"), Qt::FindDirectChildrenOnly);
    btnMore = findChild<QPushButton*>(QStringLiteral("btnMore"), Qt::FindDirectChildrenOnly);
    setUpList();
}

void TfrmMain::setUpList() {
    QStringList titles;
    for (const std::string_view title : zet::layout::kListColumns) titles.append(qtText(title));
    lvFiles->setHorizontalHeaderLabels(titles);
    QHeaderView* header = lvFiles->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvFiles->verticalHeader()->hide();
    lvFiles->verticalHeader()->setMinimumSectionSize(1);
    lvFiles->verticalHeader()->setDefaultSectionSize(lvFiles->fontMetrics().height() + 4);
    lvFiles->setShowGrid(true);
    lvFiles->setWordWrap(false);
    lvFiles->setCornerButtonEnabled(false);
    lvFiles->setTabKeyNavigation(false);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double-click (and Enter) opens the row's preview; F2 edits the path.
    lvFiles->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    zet::gui::openRowsOnActivation(lvFiles, [this](int row) { openPreview(row); });
    // Files dropped onto the list: the window takes them, not the view.
    lvFiles->setAcceptDrops(true);
    lvFiles->viewport()->setAcceptDrops(true);
    lvFiles->viewport()->installEventFilter(this);

    // The rows' own actions, whenever the window is idle (also after a run).
    lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = lvFiles->rowAt(at.y());
        if (row < 0) return;
        lvFiles->selectRow(row);
        std::unique_ptr<QMenu> menu(rowMenu(row));
        menu->exec(lvFiles->viewport()->mapToGlobal(at));
    });
    // Delete on the list itself (a path being edited has its own editor, which
    // takes its keys): see eventFilter.
    lvFiles->installEventFilter(this);
}

std::vector<std::size_t> TfrmMain::selectedRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : lvFiles->selectionModel()->selectedRows()) rows.push_back(std::size_t(index.row()));
    if (rows.empty() && lvFiles->currentRow() >= 0) rows.push_back(std::size_t(lvFiles->currentRow()));
    return rows;
}

void TfrmMain::removeSelectedRows() {
    const std::vector<std::size_t> rows = selectedRows();
    if (!model_.removeRows(rows) || lvFiles->rowCount() == 0) return;
    // The row that took the place of the first one removed is the current one.
    const int next = std::min(int(*std::min_element(rows.begin(), rows.end())), lvFiles->rowCount() - 1);
    lvFiles->setCurrentCell(next, 0);
}

QMenu* TfrmMain::rowMenu(int row) {
    auto* menu = new QMenu(this);
    const std::vector<std::size_t> rows{std::size_t(row)};
    const bool idle = model_.canActOnRows();
    QAction* open = menu->addAction(QStringLiteral("Открыть папку"), this, [this, rows] {
        for (const std::string& folder : model_.foldersOf(rows)) openFolder_(qtText(folder));
    });
    QAction* copy = menu->addAction(QStringLiteral("Копировать пути"), this, [this, rows] {
        QGuiApplication::clipboard()->setText(qtText(model_.pathsText(rows)));
    });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Убрать из списка"), this, [this, row] {
        lvFiles->selectRow(row);
        removeSelectedRows();
    });
    remove->setShortcut(QKeySequence::Delete);
    for (QAction* action : {open, copy, remove}) action->setEnabled(idle);
    return menu;
}

void TfrmMain::setFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

void TfrmMain::setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

void TfrmMain::setFolderWritable(std::function<bool(const std::string&)> writable) {
    model_.setFolderWritable(std::move(writable));
}

std::string TfrmMain::chooseOutputFolder(const std::string& startIn) {
    return chooseFolder_(this, qtText(startIn)).toStdString();
}

void TfrmMain::showOutputFolder(const std::string& folder) {
    lvFiles->horizontalHeaderItem(1)->setText(qtText(zet::WindowModel::resultColumnTitle(folder)));
}

QMenu* TfrmMain::moreMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("moreMenu"));
    menu->addAction(qtText(zet::layout::kChooseOutputFolder), this, [this] { model_.chooseOutputFolder(); });
    QAction* beside = menu->addAction(qtText(zet::layout::kOutputsBesideRecordings), this,
                                      [this] { model_.clearOutputFolder(); });
    beside->setCheckable(true);
    beside->setChecked(model_.outputFolder().empty());
    beside->setEnabled(!model_.outputFolder().empty());
    // The outputs beyond the three boxes, each an entry ticked or not.
    bool first = true;
    for (const zet::OutputKindRow& row : zet::kOutputKinds) {
        if (row.menuEntry.empty()) continue;
        if (first) menu->addSeparator();
        first = false;
        const zet::OutputKind kind = row.kind;
        QAction* entry = menu->addAction(qtText(std::string(row.menuEntry)), this,
                                         [this, kind] { model_.toggleMenuOutput(kind); });
        entry->setObjectName(QString::fromUtf8(row.option.data(), qsizetype(row.option.size())));
        entry->setCheckable(true);
        entry->setChecked(model_.menuOutputs().has(kind));
    }
    return menu;
}

void TfrmMain::aMoreExecute() {
    std::unique_ptr<QMenu> menu(moreMenu());
    menu->exec(btnMore->mapToGlobal(QPoint(0, btnMore->height())));
}

void TfrmMain::connectHandlers() {
    connect(aOpen, &QAction::triggered, this, &TfrmMain::aOpenExecute);
    connect(aOpenFiles, &QAction::triggered, this, &TfrmMain::aOpenFilesExecute);
    connect(aStart, &QAction::triggered, this, &TfrmMain::aStartExecute);
    connect(aStop, &QAction::triggered, this, &TfrmMain::aStopExecute);
    connect(aMore, &QAction::triggered, this, &TfrmMain::aMoreExecute);

    // The list's change event: rows added or removed, a caption edited, the
    // current row or the selection changed. A result cell's new text is not
    // a change. An edited caption is the row's new path, handed to the
    // model (which ignores it once the list is read-only).
    QAbstractItemModel* model = lvFiles->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &TfrmMain::lvFilesChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TfrmMain::lvFilesChange);
    connect(lvFiles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != 0) return;
        const std::size_t row = std::size_t(item->row());
        model_.rowEdited(row, item->text().toStdString());
        // The caption shows the path as the model took it (made absolute
        // against the row's folder).
        if (row < model_.rows().size() && !model_.listReadOnly()) {
            const QString taken = QString::fromStdString(model_.rows()[row].path);
            if (taken != item->text()) {
                const QSignalBlocker quiet(lvFiles);
                item->setText(taken);
            }
        }
        lvFilesChange();
    });
    connect(lvFiles, &QTableWidget::currentCellChanged, this, &TfrmMain::lvFilesChange);
    connect(lvFiles, &QTableWidget::itemSelectionChanged, this, &TfrmMain::lvFilesChange);
}

void TfrmMain::showActions(const zet::ActionStates& actions) {
    aStart->setEnabled(actions.start);
    aStop->setEnabled(actions.stop);
    aOpenFiles->setEnabled(actions.openFiles);
}

void TfrmMain::setListFlags() {
    const bool readOnly = model_.listReadOnly();
    const Qt::ItemFlags caption = readOnly ? Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                                : Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
    // Without whole-row selection a selected row is highlighted only in its
    // first column: the result cell cannot be selected.
    const Qt::ItemFlags result = readOnly ? Qt::ItemIsEnabled : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    for (int row = 0; row < lvFiles->rowCount(); ++row) {
        lvFiles->item(row, 0)->setFlags(caption);
        lvFiles->item(row, 1)->setFlags(result);
    }
}

void TfrmMain::showRows(const std::vector<zet::Row>& rows) {
    lvFiles->setUpdatesEnabled(false);
    lvFiles->setRowCount(0);
    insertRows(rows, 0);
    lvFiles->setUpdatesEnabled(true);
}

void TfrmMain::showRowsAdded(const std::vector<zet::Row>& rows, std::size_t from) {
    lvFiles->setUpdatesEnabled(false);
    insertRows(rows, from);
    lvFiles->setUpdatesEnabled(true);
}

void TfrmMain::insertRows(const std::vector<zet::Row>& rows, std::size_t from) {
    for (std::size_t index = from; index < rows.size(); ++index) {
        const zet::Row& shown = rows[index];
        const int row = lvFiles->rowCount();
        lvFiles->insertRow(row);
        lvFiles->setItem(row, 0, new QTableWidgetItem(qtText(shown.path)));
        lvFiles->setItem(row, 1, new QTableWidgetItem(qtText(shown.result)));
        // A cell too narrow for its text shows the whole of it when pointed at.
        lvFiles->item(row, 0)->setToolTip(qtText(shown.path));
        lvFiles->item(row, 1)->setToolTip(qtText(shown.result));
    }
    setListFlags();
}

void TfrmMain::showFileColumnTitle(const std::string& title) {
    lvFiles->horizontalHeaderItem(0)->setText(qtText(title));
}

void TfrmMain::postScanNews() {
    // On the scan's thread: only a queued call to this window's thread.
    QMetaObject::invokeMethod(this, [this] { model_.scanNews(); }, Qt::QueuedConnection);
}

void TfrmMain::makeListReadOnly() {
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setListFlags();
    // The list goes back to its first row, scrolled only as far as a
    // selected row needs to stay in view. Rows added just now may not be
    // laid out yet; scrolling needs them to be.
    lvFiles->doItemsLayout();
    lvFiles->scrollToTop();
    const QModelIndexList selected = lvFiles->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) lvFiles->scrollTo(selected.first(), QAbstractItemView::EnsureVisible);
}

namespace {

std::vector<std::string> toUtf8(const QStringList& paths) {
    std::vector<std::string> converted;
    converted.reserve(std::size_t(paths.size()));
    for (const QString& path : paths) converted.push_back(path.toStdString());
    return converted;
}

}  // namespace

void TfrmMain::aOpenExecute() {
    const QStringList paths = chooseFiles_(this);
    if (paths.isEmpty()) return;
    QFile file(paths.first());
    if (!file.open(QIODevice::ReadOnly)) reportError_(this, paths.first() + QStringLiteral(": ") + file.errorString());
}

void TfrmMain::aOpenFilesExecute() {
    // The action is disabled unless idle; this guards a programmatic trigger.
    if (!model_.canOpenFiles()) return;
    model_.filesChosen(toUtf8(chooseFiles_(this)));
}

bool TfrmMain::openGivenFiles(const QStringList& paths) { return model_.filesGiven(toUtf8(paths)); }

void TfrmMain::openPreview(int row) {
    if (row < 0 || !model_.canPreview(std::size_t(row))) return;
    if (preview_ == nullptr)
        preview_ = new zet::gui::PreviewWindow(
            model_, [this](QWidget* parent, const QString& message) { reportError_(parent, message); }, this);
    preview_->showRow(std::size_t(row));
}

void TfrmMain::aStopExecute() { model_.stop(); }

void TfrmMain::lvFilesChange() { model_.listChanged(); }

void TfrmMain::aStartExecute() { model_.start(); }

void TfrmMain::letEventsThrough() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TfrmMain::showError(const std::string& message) { reportError_(this, QString::fromStdString(message)); }

void TfrmMain::closeWindow() { close(); }

zet::OutputChoices TfrmMain::outputChoices() const {
    zet::OutputChoices choices = model_.menuOutputs();
    for (const zet::OutputKindRow& row : zet::kOutputKinds) {
        if (row.control.empty()) continue;
        const auto* box = findChild<QCheckBox*>(QString::fromUtf8(row.control.data(), qsizetype(row.control.size())),
                                                Qt::FindDirectChildrenOnly);
        choices.set(row.kind, box != nullptr && box->isChecked());
    }
    return choices;
}

void TfrmMain::showResult(std::size_t row, const std::string& text) {
    QTableWidgetItem* cell = lvFiles->item(static_cast<int>(row), 1);
    cell->setText(qtText(text));
    cell->setToolTip(cell->text());
}

void TfrmMain::setFileChooser(FileChooser chooser) { chooseFiles_ = std::move(chooser); }

void TfrmMain::setErrorReporter(ErrorReporter reporter) { reportError_ = std::move(reporter); }

void TfrmMain::setYieldObserver(std::function<void()> observer) { model_.setYieldObserver(std::move(observer)); }

void TfrmMain::setEventIntervalMs(int intervalMs) { model_.setEventInterval(std::chrono::milliseconds(intervalMs)); }

void TfrmMain::closeEvent(QCloseEvent* event) {
    // During a run the model requests a stop and closes the window once
    // the run has returned.
    if (model_.closeRequested()) {
        if (preview_ != nullptr) preview_->close();
        event->accept();
    } else {
        event->ignore();
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvFiles && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeSelectedRows();
        return true;
    }
    if (watched != lvFiles->viewport()) return QWidget::eventFilter(watched, event);
    const auto localFiles = [](const QMimeData* mime) {
        QStringList paths;
        if (mime == nullptr) return paths;
        for (const QUrl& url : mime->urls()) {
            if (url.isLocalFile()) paths.append(url.toLocalFile());
        }
        return paths;
    };
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            const bool wanted =
                model_.acceptsDrop() && zet::WindowModel::mayHoldRecordings(toUtf8(localFiles(drag->mimeData())));
            if (wanted) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (openGivenFiles(localFiles(drop->mimeData()))) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    // The list is anchored to all four sides.
    const zet::layout::Control& list = zet::layout::kControls[0];
    lvFiles->setGeometry(list.left, list.top, width() - list.left - zet::layout::kListRightMargin,
                         height() - list.top - zet::layout::kListBottomMargin);
    QWidget::resizeEvent(event);
}
