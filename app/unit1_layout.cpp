// The form's layout: every control with its name, caption, place and
// initial state.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/buttons.h"
#include "app/garnet_look.h"
#include "app/log_list.h"
#include "app/unit1.h"
#include "app/unit1_parts.h"
#include "bot/bot.h"

// The icons are compiled into the kamora_app library; a static library's
// resources must be registered by hand before the first use.
static void RegisterResources() {
    // The macro declares the resource's init function where it is used, so inside namespace kamora
    // it would refer to a kamora:: function and fail to link. That is why this wrapper stands
    // outside.
    Q_INIT_RESOURCE(resources);
}

namespace kamora {

using form::kAutoSignIn;
using form::kLogListLines;

namespace {

// The settings page is laid out by hand for this width: its rightmost box starts at 381 and is 58
// wide, ending at 439 of 446.
constexpr int kClientWidth = 446;
constexpr int kClientHeight = 290;
constexpr int kStatusBarHeight = 22;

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

void TForm1::CreateControls() {
    RegisterResources();
    setObjectName(QStringLiteral("TForm1"));
    setAttribute(Qt::WA_StyledBackground);
    // A fixed-size window: no maximise button, and on Windows a thin frame
    // instead of a sizing one. With a sizing frame Wine tells the X window
    // manager the window may be resized, and openbox then offers to maximise
    // it (and does, garbling it), whatever the title bar's buttons say.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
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

    // The tab widget puts its corner one pixel above its top: a margin keeps
    // the button's border inside the window.
    auto* corner = new QWidget(sPageControl1);
    corner->setObjectName(QStringLiteral("TitleButtonsCorner"));
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 2, 1, 0);
    titleButton_ = new MouseDownButton(QStringLiteral("Обновить"), corner);
    cornerLayout->addWidget(titleButton_);
    titleButton_->setObjectName(QStringLiteral("TitleButtons0"));
    titleButton_->setToolTip(QStringLiteral("Скачать новую версию"));
    // As wide as its caption needs in the style sheet's font.
    titleButton_->ensurePolished();
    titleButton_->setFixedSize(
        std::max(58, titleButton_->fontMetrics().horizontalAdvance(titleButton_->text()) + 10), 18);
    titleButton_->setFocusPolicy(Qt::NoFocus);
    sPageControl1->setCornerWidget(corner, Qt::TopRightCorner);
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
    // The side column takes what the fixed-width group leaves of the fixed
    // window, so its width is fixed too: its contents come and go during a
    // sign-in, and neither column may move when they do. All of that width is
    // the check boxes': with Windows' Tahoma their captions need nearly all.
    auto* side = new QWidget(pane);
    side->setObjectName(QStringLiteral("SignInSide"));
    side->setLayout(CreateSignInSide(side));
    paneLayout->addWidget(side, 1);
    stepLayout->addWidget(pane, 1);
    return page;
}

QWidget* TForm1::CreateSignInGroup(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("Автоматическая авторизация:"), parent);
    group->setObjectName(QStringLiteral("sGroupBox24"));
    group->setFixedWidth(202);

    // This layout has no parent until layout->addLayout(rows) below adopts it; the widgets put in
    // it already belong to the group.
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

    // Why a ticked auto sign-in will not sign in by itself.
    autoSignInNote_ = new QLabel(parent);
    autoSignInNote_->setObjectName(QStringLiteral("AutoSignInNote"));
    autoSignInNote_->setWordWrap(true);
    autoSignInNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    autoSignInNote_->hide();

    signInBusy_ = new QProgressBar(parent);
    signInBusy_->setObjectName(QStringLiteral("SignInBusy"));
    signInBusy_->setRange(0, 0);  // no figure to show: a moving bar
    signInBusy_->setTextVisible(false);
    signInBusy_->hide();
    cancelSignIn_ = new QPushButton(QStringLiteral("Отменить"), parent);
    cancelSignIn_->setObjectName(QStringLiteral("CancelSignIn"));
    cancelSignIn_->setToolTip(QStringLiteral("Прекратить попытки входа"));
    cancelSignIn_->hide();
    signInStatus_ = new QLabel(parent);
    signInStatus_->setObjectName(QStringLiteral("SignInStatus"));
    signInStatus_->setWordWrap(true);
    signInStatus_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    signInStatus_->hide();
    // What became of the last sign-in that did not lead to a running bot.
    lastSignIn_ = new QLabel(parent);
    lastSignIn_->setObjectName(QStringLiteral("LastSignIn"));
    lastSignIn_->setWordWrap(true);
    lastSignIn_->hide();

    // The column is as wide as the pane leaves it: texts that come and go wrap
    // within it instead of widening it, so nothing beside them moves.
    for (QWidget* widget :
         {static_cast<QWidget*>(autoSignInNote_), static_cast<QWidget*>(signInStatus_),
          static_cast<QWidget*>(lastSignIn_), static_cast<QWidget*>(signInBusy_)}) {
        widget->setSizePolicy(QSizePolicy::Ignored, widget->sizePolicy().verticalPolicy());
    }
    // Never squeezed below its caption's height.
    cancelSignIn_->ensurePolished();
    cancelSignIn_->setMinimumHeight(cancelSignIn_->sizeHint().height());

    auto* busyRow = new QHBoxLayout;
    busyRow->setSpacing(4);
    busyRow->addWidget(signInBusy_, 1);
    busyRow->addWidget(cancelSignIn_);

    auto* side = new QVBoxLayout;
    side->setContentsMargins(2, 8, 0, 0);
    side->setSpacing(4);
    side->addWidget(autoSignInBox_);
    side->addWidget(autoStartBox_);
    side->addWidget(autoSignInNote_);
    side->addStretch(1);
    side->addLayout(busyRow);
    side->addWidget(signInStatus_);
    side->addWidget(lastSignIn_);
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
    sCheckBox4->setToolTip(
        QStringLiteral("Все запросы бота идут через прокси на этом компьютере (127.0.0.1, порт "
                       "8888), например программу для просмотра запросов. Без запущенного прокси "
                       "запросы не проходят. После перезапуска бота снова без прокси."));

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

    sComboBox2 = new LogListBox(bar);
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

}  // namespace kamora
