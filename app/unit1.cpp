#include "app/unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/autostart.h"
#include "app/buttons.h"
#include "app/garnet_look.h"
#include "app/message_display.h"
#include "app/status_summary.h"
#include "bot/bot.h"
#include "common/day_time.h"
#include "common/shutdown.h"
#include "store/day_log.h"

// The icons are compiled into the kamora_app library; a static library's
// resources must be registered by hand before the first use.
static void RegisterResources() {
    Q_INIT_RESOURCE(resources);
}

namespace kamora {

namespace {

constexpr int kClientWidth = 446;
constexpr int kClientHeight = 290;
constexpr int kStatusBarHeight = 22;
constexpr int kLogListLines = 20;
constexpr int kNoteSeconds = 5;
constexpr int kNotificationMs = 15000;

const QString kOptions = QStringLiteral("Options");
const QString kAutoSignIn = QStringLiteral("AutoSignIn");

// The message of a list line "H:mm:ss: text" (the time holds no ": ").
QString MessageOf(const QString& listLine) {
    const qsizetype cut = listLine.indexOf(QStringLiteral(": "));
    return cut < 0 ? listLine : listLine.mid(cut + 2);
}

// Ends the sign-in's busy display however the sign-in ends.
class SignInScope {
  public:
    explicit SignInScope(std::function<void(bool)> set) : set_(std::move(set)) { set_(true); }
    ~SignInScope() { set_(false); }
    SignInScope(const SignInScope&) = delete;
    SignInScope& operator=(const SignInScope&) = delete;

  private:
    std::function<void(bool)> set_;
};

const char* const kActionCheckBoxes[] = {"sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox5",
                                         "sCheckBox6", "sCheckBox7", "sCheckBox8"};

QLabel* BoldLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("bold", true);  // the style sheet sets the weight
    return label;
}

QCheckBox* NewCheckBox(const QString& name, const QString& text, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

// Every widget is created with its parent, so that it takes the window's font
// from the start.
QWidget* NewPage(const QString& name, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    page->setAttribute(Qt::WA_StyledBackground);
    return page;
}

}  // namespace

TForm1::TForm1(Bot& bot, QWidget* parent) : QWidget(parent), bot_(bot) {
    CreateControls();
    ConnectHandlers();
    bot_.AttachFrontEnd(this);
    try {
        RestoreSignInForm();
        RestoreStartOptions();
        TrayIcon1->setIcon(QIcon(QStringLiteral(":/icons/tray.png")));
        TrayIcon1->show();
        SetCaption();
    } catch (...) {
        // The bot outlives a window that failed to build; it must not call it.
        bot_.AttachFrontEnd(nullptr);
        throw;
    }
    RestoreTodayLog();
    UpdateStatus();
    sEdit1->setFocus();
    if (autoSignInBox_->isChecked() && !sEdit1->text().trimmed().isEmpty() &&
        !sEdit4->text().isEmpty()) {
        // Once the event loop runs, so that the window is up (or in the tray)
        // while the sign-in waits for the network.
        QTimer::singleShot(0, this, [this] {
            if (!bot_.SignInRunning() && !bot_.BotStarted()) {
                Guarded([this] { sButton20Click(); });
            }
        });
    }
}

TForm1::~TForm1() {
    bot_.AttachFrontEnd(nullptr);
}

// ---------------------------------------------------------------- controls --

void TForm1::CreateControls() {
    RegisterResources();
    setObjectName(QStringLiteral("TForm1"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/kamora.png")));
    setFont(WindowFont());
    setPalette(GarnetPalette());
    setStyleSheet(GarnetStyleSheet(font()));
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sPageControl1 = new QTabWidget(this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sTabSheet1 = CreateSignInPage();
    sTabSheet2 = CreateGameSettingsPage();
    sPageControl1->addTab(sTabSheet1, QStringLiteral("Авторизация"));
    sPageControl1->addTab(sTabSheet2, QStringLiteral("Игровые настройки"));

    titleButton_ = new MouseDownButton(QStringLiteral("Обновить"), sPageControl1);
    titleButton_->setObjectName(QStringLiteral("TitleButtons0"));
    titleButton_->setToolTip(QStringLiteral("Скачать новую версию"));
    titleButton_->setFixedSize(58, 18);
    titleButton_->setFocusPolicy(Qt::NoFocus);
    sPageControl1->setCornerWidget(titleButton_, Qt::TopRightCorner);
    titleButton_->hide();
    layout->addWidget(sPageControl1, 1);

    sStatusBar1 = static_cast<QFrame*>(CreateStatusBar());
    layout->addWidget(sStatusBar1);
    sStatusBar1->hide();

    CreateTrayIcon();
}

QWidget* TForm1::CreateSignInPage() {
    QWidget* page = NewPage(QStringLiteral("sTabSheet1"), sPageControl1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(3, 3, 3, 3);

    sPageControl3 = new QTabWidget(page);
    sPageControl3->setObjectName(QStringLiteral("sPageControl3"));
    sPageControl3->setDocumentMode(true);
    sTabSheet14 = NewPage(QStringLiteral("sTabSheet14"), sPageControl3);
    sPageControl3->addTab(sTabSheet14, QStringLiteral("Шаг1. Авторизация"));
    pageLayout->addWidget(sPageControl3);

    auto* stepLayout = new QVBoxLayout(sTabSheet14);
    stepLayout->setContentsMargins(2, 3, 2, 2);
    stepLayout->setSpacing(3);

    sLabel96 = BoldLabel(QStringLiteral("sLabel96"),
                         QStringLiteral("Спасибо, что скачали ") +
                             bot_.Config().GameConfig().Value(QStringLiteral("GameName")) +
                             QLatin1Char('@') + bot_.Config().Brand + QLatin1Char('!'),
                         sTabSheet14);
    sLabel96->setAlignment(Qt::AlignCenter);
    stepLayout->addWidget(sLabel96);

    // A tab control: one tab bar over one shared pane, whose contents do not
    // change with the tab (the tab only picks the network).
    sTabControl1 = new QTabBar(sTabSheet14);
    sTabControl1->setObjectName(QStringLiteral("sTabControl1"));
    sTabControl1->addTab(QStringLiteral("ВКонтакте"));
    sTabControl1->addTab(QStringLiteral("Мой Мир"));
    sTabControl1->setExpanding(false);
    sTabControl1->setDrawBase(false);
    stepLayout->addWidget(sTabControl1);

    auto* pane = new QFrame(sTabSheet14);
    pane->setObjectName(QStringLiteral("sTabControlPane"));
    auto* paneLayout = new QHBoxLayout(pane);
    paneLayout->setContentsMargins(4, 2, 4, 4);
    paneLayout->addWidget(CreateSignInGroup(pane));
    paneLayout->addLayout(CreateSignInSide(pane), 1);
    stepLayout->addWidget(pane, 1);
    return page;
}

QWidget* TForm1::CreateSignInGroup(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("Автоматическая авторизация:"), parent);
    group->setObjectName(QStringLiteral("sGroupBox24"));
    group->setFixedWidth(202);

    auto* rows = new QGridLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(3);
    sEdit1 = new QLineEdit(group);
    sEdit1->setObjectName(QStringLiteral("sEdit1"));
    sEdit4 = new QLineEdit(group);
    sEdit4->setObjectName(QStringLiteral("sEdit4"));
    sEdit4->setEchoMode(QLineEdit::Password);
    rows->addWidget(BoldLabel(QStringLiteral("ЛогинВК"), QStringLiteral("Логин:"), group), 0, 0);
    rows->addWidget(sEdit1, 0, 1);
    rows->addWidget(BoldLabel(QStringLiteral("sLabel94"), QStringLiteral("Пароль:"), group), 1, 0);
    rows->addWidget(sEdit4, 1, 1);

    sCheckBox21 = NewCheckBox(QStringLiteral("sCheckBox21"),
                              QStringLiteral("Отображать вводимые знаки"), false, group);
    sCheckBox28 = NewCheckBox(QStringLiteral("sCheckBox28"),
                              QStringLiteral("Сохранить логин и пароль"), false, group);
    sButton20 = new WrappingButton(QStringLiteral("Автоматическая авторизация"), group);
    sButton20->setObjectName(QStringLiteral("sButton20"));
    sButton20->setFixedHeight(66);

    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(5, 6, 5, 5);
    layout->setSpacing(2);
    layout->addLayout(rows);
    layout->addWidget(sCheckBox21);
    layout->addWidget(sCheckBox28);
    layout->addStretch(1);
    layout->addWidget(sButton20);
    return group;
}

QLayout* TForm1::CreateSignInSide(QWidget* parent) {
    autoSignInBox_ = NewCheckBox(kAutoSignIn, QStringLiteral("Входить автоматически при запуске"),
                                 false, parent);
    autoSignInBox_->setToolTip(
        QStringLiteral("С сохранёнными логином и паролем бот сам входит и начинает работу."));
    autoStartBox_ = NewCheckBox(QStringLiteral("AutoStart"),
                                QStringLiteral("Запускать при входе в систему"), false, parent);
    autoStartBox_->setToolTip(
        QStringLiteral("Бот запускается свёрнутым в трей, когда вы входите в систему."));

    signInBusy_ = new QProgressBar(parent);
    signInBusy_->setObjectName(QStringLiteral("SignInBusy"));
    signInBusy_->setRange(0, 0);  // no figure to show: a moving bar
    signInBusy_->setTextVisible(false);
    signInBusy_->hide();
    signInStatus_ = new QLabel(parent);
    signInStatus_->setObjectName(QStringLiteral("SignInStatus"));
    signInStatus_->setWordWrap(true);
    signInStatus_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    signInStatus_->hide();

    auto* side = new QVBoxLayout;
    side->setContentsMargins(6, 8, 0, 0);
    side->setSpacing(4);
    side->addWidget(autoSignInBox_);
    side->addWidget(autoStartBox_);
    side->addStretch(1);
    side->addWidget(signInBusy_);
    side->addWidget(signInStatus_);
    side->addStretch(1);
    return side;
}

QWidget* TForm1::CreateGameSettingsPage() {
    QWidget* page = NewPage(QStringLiteral("sTabSheet2"), sPageControl1);
    struct BoxSpec {
        const char* name;
        const char* text;
        QRect geometry;
        bool checked;
    };
    const BoxSpec boxes[] = {
        {"sCheckBox7", "Наехать на случайного друга (2 раза в сутки)", {13, 3, 400, 17}, false},
        {"sCheckBox6", "Качать друзьям бицуху", {13, 28, 150, 17}, false},
        {"sCheckBox1", "Собирать сигареты", {13, 53, 250, 17}, true},
        {"sCheckBox2", "Собирать прибыль", {13, 78, 250, 17}, true},
        {"sCheckBox8", "Собрать подогревы", {13, 103, 250, 17}, true},
        {"sCheckBox5", "Отправлять друзьям подогревы", {13, 128, 190, 17}, true},
        {"sCheckBox3", "Ходки", {12, 153, 58, 17}, true},
        {"sCheckBox4", "proxy", {381, 219, 58, 17}, false},
    };
    for (const BoxSpec& spec : boxes) {
        QCheckBox* box = NewCheckBox(QString::fromLatin1(spec.name), QString::fromUtf8(spec.text),
                                     spec.checked, page);
        box->setGeometry(spec.geometry);
    }
    sCheckBox4 = page->findChild<QCheckBox*>(QStringLiteral("sCheckBox4"));

    sGauge1 = new QProgressBar(page);
    sGauge1->setObjectName(QStringLiteral("sGauge1"));
    sGauge1->setGeometry(167, 29, 258, 18);
    sGauge1->setRange(0, 1000);
    sGauge1->setValue(300);
    sGauge1->setFormat(QStringLiteral("%p%"));
    sGauge1->hide();

    sComboBox1 = new QComboBox(page);
    sComboBox1->setObjectName(QStringLiteral("sComboBox1"));
    sComboBox1->addItems({QStringLiteral("Хлеб"), QStringLiteral("Шоколад"),
                          QStringLiteral("Колбаса"), QStringLiteral("Карты"),
                          QStringLiteral("Чай")});
    sComboBox1->setCurrentIndex(4);
    sComboBox1->setGeometry(207, 127, 75, 19);

    sComboBox4 = new QComboBox(page);
    sComboBox4->setObjectName(QStringLiteral("sComboBox4"));
    sComboBox4->setGeometry(72, 152, 210, 19);

    todayLabel_ = new QLabel(page);
    todayLabel_->setObjectName(QStringLiteral("TodayTotals"));
    todayLabel_->setWordWrap(true);
    todayLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    todayLabel_->setGeometry(13, 180, 360, 40);
    return page;
}

QWidget* TForm1::CreateStatusBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("sStatusBar1"));
    bar->setFixedHeight(kStatusBarHeight);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);

    sComboBox2 = new QComboBox(bar);
    sComboBox2->setObjectName(QStringLiteral("sComboBox2"));
    sComboBox2->setMaxVisibleItems(kLogListLines);
    sComboBox2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sComboBox2->setMinimumContentsLength(10);
    layout->addWidget(sComboBox2, 1);

    // The log list gives way to the summary, whose figures must stay whole;
    // its lines are also in the tray tooltip and in the opened list.
    sComboBox2->setMinimumWidth(120);
    statusLabel_ = new QLabel(bar);
    statusLabel_->setObjectName(QStringLiteral("StatusLabel"));
    statusLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    layout->addWidget(statusLabel_);
    return bar;
}

void TForm1::CreateTrayIcon() {
    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));

    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("TrayMenu"));
    // The desktop's palette must not show through: on a light theme the
    // window's light text would stand on a light menu.
    trayMenu_->setPalette(GarnetPalette());
    trayMenu_->addAction(QStringLiteral("Показать"), this, [this] { RestoreFromTray(); });
    runCycleAction_ = trayMenu_->addAction(QStringLiteral("Запустить цикл сейчас"), this,
                                           [this] { Guarded([this] { bot_.Timer1Timer(); }); });
    // A cycle needs the launch parameters and the loaded friends and cities.
    runCycleAction_->setEnabled(false);
    trayMenu_->addSeparator();
    // The sign-in page is gone once the bot runs; the start options stay
    // within reach here.
    for (QCheckBox* box : {autoSignInBox_, autoStartBox_}) {
        QAction* action = trayMenu_->addAction(box->text());
        action->setObjectName(box->objectName() + QStringLiteral("Action"));
        action->setCheckable(true);
        connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
        connect(action, &QAction::triggered, box, [box] { box->click(); });
    }
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Выход"), this, [this] { close(); });
    TrayIcon1->setContextMenu(trayMenu_);
}

// ---------------------------------------------------------------- bindings --

void TForm1::ConnectHandlers() {
    // Only what the user does runs a handler: clicked/activated are not sent
    // when code changes a state; the tab bar's signal is blocked when code
    // selects a tab.
    connect(sTabControl1, &QTabBar::currentChanged, this,
            [this] { Guarded([this] { sPageControl4Change(); }); });
    connect(sCheckBox21, &QCheckBox::clicked, this,
            [this] { Guarded([this] { sCheckBox21Click(); }); });
    QList<QCheckBox*> generic{sCheckBox28};
    for (const char* name : kActionCheckBoxes) {
        generic << CheckBox(QString::fromLatin1(name));
    }
    for (QCheckBox* box : generic) {
        connect(box, &QCheckBox::clicked, this,
                [this, box] { Guarded([this, box] { sCheckBoxClick(box); }); });
    }
    connect(sCheckBox4, &QCheckBox::clicked, this,
            [this] { Guarded([this] { sCheckBox4Click(); }); });
    connect(sComboBox1, &QComboBox::activated, this,
            [this] { Guarded([this] { sComboBox1Change(sComboBox1); }); });
    connect(sComboBox4, &QComboBox::activated, this,
            [this] { Guarded([this] { sComboBox4Change(); }); });
    connect(sButton20, &QPushButton::clicked, this,
            [this] { Guarded([this] { sButton20Click(); }); });
    connect(sEdit4, &QLineEdit::returnPressed, sButton20, &QPushButton::click);
    connect(autoSignInBox_, &QCheckBox::clicked, this,
            [this] { Guarded([this] { AutoSignInClick(); }); });
    connect(autoStartBox_, &QCheckBox::clicked, this,
            [this] { Guarded([this] { AutoStartClick(); }); });
    connect(sComboBox2, &QComboBox::activated, this, [this] { sComboBox2Change(); });
    connect(titleButton_, &MouseDownButton::mouseDown, this,
            [this] { Guarded([this] { sSkinProvider1TitleButtons0MouseDown(); }); });
    connect(TrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    TrayIcon1Click();
                }
            });

    connect(&bot_.Log(), &ActivityLog::LineAdded, this, &TForm1::AddLogLine);
    connect(&bot_, &Bot::StatusChanged, this, &TForm1::UpdateStatus);
    connect(&bot_, &Bot::CycleFinished, this, &TForm1::UpdateStatus);
    connect(&bot_, &Bot::Started, this, [this] {
        runCycleAction_->setEnabled(true);
        UpdateStatus();
    });
}

void TForm1::RestoreSignInForm() {
    const int portal = bot_.SavedPortal();
    // An index outside the tabs (beyond the last, or negative) leaves the first
    // tab selected; the write-back below then stores 0, so the file heals.
    if (portal >= 0 && portal < sTabControl1->count()) {
        const QSignalBlocker blocker(sTabControl1);
        sTabControl1->setCurrentIndex(portal);
    }
    sEdit1->setText(bot_.SavedLogin());
    sEdit4->setText(bot_.SavedPassword());
    Settings& settings = bot_.TheSettings();
    for (QCheckBox* box : {sCheckBox21, sCheckBox28}) {
        SetChecked(box->objectName(), settings.ReadBool(QStringLiteral("Options"),
                                                        box->objectName(), box->isChecked()));
    }
    sPageControl1->setTabVisible(0, true);
    for (int page = 1; page < sPageControl1->count(); ++page) {
        sPageControl1->setTabVisible(page, false);
    }
    sPageControl1->setCurrentIndex(0);
    sPageControl4Change();
}

void TForm1::RestoreStartOptions() {
    autoSignInBox_->setChecked(bot_.TheSettings().ReadBool(kOptions, kAutoSignIn, false));
    autoStartBox_->setChecked(AutostartEntryExists());
}

void TForm1::RestoreTodayLog() {
    todayDate_ = bot_.TheClock().Now().date();
    const QList<DayLogLine> lines = ReadDayLog(DayLogPath(bot_.Log().FolderPath(), todayDate_));
    today_ = CountTotals(lines);
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - kLogListLines); i < lines.size();
         ++i) {
        sComboBox2->addItem(ListLine(lines[i]));
    }
    sComboBox2->setCurrentIndex(sComboBox2->count() - 1);
}

void TForm1::SetCaption() {
    const StateRecord& state = bot_.State();
    setWindowTitle(QLatin1Char(' ') + state.GameConfig.Value(QStringLiteral("GameName")) +
                   QLatin1Char('@') + bot_.Config().Brand + QStringLiteral(" v") + state.Version +
                   state.EditionSuffix);
}

// ---------------------------------------------------------------- handlers --

void TForm1::sPageControl4Change() {
    bot_.sPageControl4Change(sTabControl1->currentIndex());
}

void TForm1::sCheckBox21Click() {
    sEdit4->setEchoMode(sCheckBox21->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    sCheckBoxClick(sCheckBox21);
}

void TForm1::sCheckBoxClick(QCheckBox* sender) {
    bot_.sCheckBoxClick(sender->objectName(), sender->isChecked());
}

void TForm1::sComboBox1Change(QComboBox* sender) {
    bot_.sComboBox1Change(sender->objectName(), sender->currentIndex());
}

void TForm1::sComboBox4Change() {
    bot_.sComboBox4Change();
}

void TForm1::sCheckBox4Click() {
    bot_.sCheckBox4Click(sCheckBox4->isChecked());
}

void TForm1::sButton20Click() {
    if (bot_.SignInRunning()) {
        // The requests of a sign-in pump events: the button can be pressed
        // again while it waits, and then must not seem to do nothing.
        noteUntil_ = bot_.TheClock().Now().addSecs(kNoteSeconds);
        ShowSignInProgress();
        return;
    }
    const SignInScope scope([this](bool running) { SetSignInRunning(running); });
    bot_.sButton20Click();
}

void TForm1::AutoSignInClick() {
    bot_.sCheckBoxClick(autoSignInBox_->objectName(), autoSignInBox_->isChecked());
}

void TForm1::AutoStartClick() {
    try {
        if (autoStartBox_->isChecked()) {
            WriteAutostartEntry(QCoreApplication::applicationFilePath(), QDir::currentPath());
        } else {
            RemoveAutostartEntry();
        }
    } catch (...) {
        // The box shows what is on disk.
        autoStartBox_->setChecked(AutostartEntryExists());
        throw;
    }
}

void TForm1::StartInTray() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        showMinimized();
    }
}

void TForm1::sComboBox2Change() {
    if (sComboBox2->count() > kLogListLines) {
        sComboBox2->removeItem(0);
    }
    sComboBox2->setCurrentIndex(sComboBox2->count() - 1);
}

void TForm1::sSkinProvider1TitleButtons0MouseDown() {
    bot_.sSkinProvider1TitleButtons0MouseDown();
}

void TForm1::TrayIcon1Click() {
    try {
        if (isVisible() && !isMinimized()) {
            setWindowState(windowState() | Qt::WindowMinimized);
        } else {
            hideToTrayPending_ = false;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            BringToFront();
        }
        FormResize();
    } catch (...) {
        // A click on the tray icon has nothing to report.
    }
}

void TForm1::FormResize() {
    try {
        if (isMinimized()) {
            // Without a tray there is no icon to bring a hidden window back:
            // then it stays minimised on the task bar.
            if (QSystemTrayIcon::isSystemTrayAvailable()) {
                HideToTrayLater();
            }
        } else {
            show();
        }
    } catch (...) {
        // Resizing has nothing to report.
    }
}

void TForm1::HideToTrayLater() {
    // showMinimized() makes the window visible again right after the state
    // change has been handled, so the hide has to come after it.
    hideToTrayPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (hideToTrayPending_) {
            hideToTrayPending_ = false;
            hide();
        }
    });
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // While the window is hidden in the tray only the tray icon brings it
    // back; a platform's report of the normal state (an X display without a
    // window manager sends one) must not.
    if (event->type() == QEvent::WindowStateChange && (isMinimized() || isVisible())) {
        FormResize();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Every setting was written when it changed: nothing to save here. A
    // handler waiting inside a request ends the process when it sees the flag.
    Shutdown::Instance().Request();
    QCoreApplication::quit();
    event->accept();
}

// ---------------------------------------------------------------- FrontEnd --

QString TForm1::LoginText() const {
    return sEdit1->text();
}
void TForm1::SetLoginText(const QString& text) {
    sEdit1->setText(text);
}
QString TForm1::PasswordText() const {
    return sEdit4->text();
}
void TForm1::SetPasswordText(const QString& text) {
    sEdit4->setText(text);
}
bool TForm1::SaveCredentialsChecked() const {
    return sCheckBox28->isChecked();
}

bool TForm1::IsChecked(const QString& checkBox) const {
    return CheckBox(checkBox)->isChecked();
}

void TForm1::SetChecked(const QString& checkBox, bool checked) {
    QCheckBox* box = CheckBox(checkBox);
    if (box->isChecked() == checked) {
        return;
    }
    box->setChecked(checked);
    RunClickHandler(box);
}

int TForm1::PresentIndex() const {
    return sComboBox1->currentIndex();
}

void TForm1::SetPresentIndex(int index) {
    sComboBox1->setCurrentIndex(index >= 0 && index < sComboBox1->count() ? index : -1);
}

void TForm1::SetCityNames(const QStringList& names) {
    sComboBox4->clear();
    sComboBox4->addItems(names);
    // QComboBox selects the first item it gets; the list starts with none.
    sComboBox4->setCurrentIndex(-1);
}

void TForm1::SelectCity(int index) {
    sComboBox4->setCurrentIndex(index >= 0 && index < sComboBox4->count() ? index : -1);
}

QString TForm1::CurrentCityText() const {
    return sComboBox4->currentText();
}

int TForm1::CurrentCityIndex() const {
    return sComboBox4->currentIndex();
}

void TForm1::ShowMessage(const QString& text) {
    // Every message of the bot needs the user (sign-in failed, a newer version
    // required); a box opening behind a hidden window is easily missed.
    NotifyIfHidden(text);
    ShowInformation(this, windowTitle().trimmed(), text);
}

void TForm1::EnterRunningState() {
    for (int page = 0; page < sPageControl1->count(); ++page) {
        sPageControl1->setTabVisible(page, true);
    }
    sPageControl1->setTabVisible(0, false);
    sPageControl1->setCurrentWidget(sTabSheet2);
    sStatusBar1->show();
    sStatusBar1->repaint();
}

void TForm1::SetTitleButtonVisible(bool visible) {
    titleButton_->setVisible(visible);
}

void TForm1::ShowVoteGauge(int maximum) {
    // A range of 0..0 would turn the gauge into a busy indicator.
    sGauge1->setRange(0, qMax(maximum, 1));
    sGauge1->setValue(0);
    sGauge1->show();
}

void TForm1::SetVoteProgress(int progress) {
    sGauge1->setValue(progress);
}
void TForm1::HideVoteGauge() {
    sGauge1->hide();
}
void TForm1::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
void TForm1::CloseApplication() {
    close();
}

// ----------------------------------------------------------------- helpers --

QCheckBox* TForm1::CheckBox(const QString& name) const {
    auto* box = findChild<QCheckBox*>(name);
    if (box == nullptr) {
        throw std::invalid_argument("no check box named " + name.toStdString());
    }
    return box;
}

void TForm1::RunClickHandler(QCheckBox* box) {
    if (box == sCheckBox21) {
        sCheckBox21Click();
    } else if (box == sCheckBox4) {
        sCheckBox4Click();
    } else {
        sCheckBoxClick(box);
    }
}

void TForm1::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(this, windowTitle().trimmed(), QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(this, windowTitle().trimmed(), QString());
    }
}

void TForm1::AddLogLine(const QString& listLine) {
    sComboBox2->addItem(listLine);
    sComboBox2Change();
    const QString message = MessageOf(listLine);
    Today().Count(message);
    if (outage_.Note(bot_.TheClock().Now(), message)) {
        NotifyIfHidden(QStringLiteral("Серверы не отвечают с %1. Бот повторяет попытки: %2")
                           .arg(TimeText(outage_.Since().time()), message));
    }
    if (signingIn_) {
        signInLine_ = listLine;
        ShowSignInProgress();
    }
    UpdateStatus();
}

TodayTotals& TForm1::Today() {
    const QDate date = bot_.TheClock().Now().date();
    if (date != todayDate_) {
        todayDate_ = date;
        today_ = CountTotals(ReadDayLog(DayLogPath(bot_.Log().FolderPath(), date)));
    }
    return today_;
}

bool TForm1::HiddenInTray() const {
    return !isVisible() || isMinimized();
}

void TForm1::NotifyIfHidden(const QString& text) {
    if (HiddenInTray() && TrayIcon1->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon1->showMessage(windowTitle().trimmed(), text, QSystemTrayIcon::Warning,
                               kNotificationMs);
    }
}

void TForm1::SetSignInRunning(bool running) {
    signingIn_ = running;
    signInLine_.clear();
    noteUntil_ = {};
    signInBusy_->setVisible(running);
    if (running) {
        ShowSignInProgress();
    } else {
        signInStatus_->hide();
    }
    UpdateStatus();
}

void TForm1::ShowSignInProgress() {
    const bool note = noteUntil_.isValid() && bot_.TheClock().Now() < noteUntil_;
    QString text = note ? QStringLiteral("Вход уже выполняется, подождите…")
                        : QStringLiteral("Выполняется вход: ") +
                              sTabControl1->tabText(sTabControl1->currentIndex()) +
                              QStringLiteral("…");
    if (!signInLine_.isEmpty()) {
        text += QLatin1Char('\n') + signInLine_;
    }
    signInStatus_->setText(text);
    signInStatus_->show();
}

void TForm1::RestoreFromTray() {
    hideToTrayPending_ = false;
    if (isMinimized() || !isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        FormResize();
    }
    BringToFront();
}

void TForm1::BringToFront() {
    show();
    raise();
    activateWindow();
}

void TForm1::UpdateStatus() {
    StatusFacts facts;
    facts.caption = windowTitle();
    facts.energy = bot_.State().Energy;
    facts.now = bot_.TheClock().Now();
    facts.nextCycle = bot_.Timer1().NextTickAt();
    // The newest line is the list's last; the list never drops it.
    facts.lastLine =
        sComboBox2->count() > 0 ? sComboBox2->itemText(sComboBox2->count() - 1) : QString();
    facts.today = Today();
    facts.signingIn = signingIn_;
    statusLabel_->setText(StatusBarText(facts));
    statusLabel_->setToolTip(TodayText(facts.today));
    todayLabel_->setText(TodayText(facts.today));
    TrayIcon1->setToolTip(TrayToolTip(facts));
}

}  // namespace kamora
