/*
 * Builds the form for one account, reads it back as AccountFacts and keeps the window open until
 * saving has succeeded. The constructor fills the widgets from the facts it is given, and Facts()
 * turns their present state into a new set. On the Save button accept() runs Check(), then the
 * caller's callback, which reads this dialog through Name() and Facts(). A text from either goes
 * into the problem label and the form stays open; an empty one closes it.
 */
#include "app/accounts/account_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "store/proxy_settings.h"

namespace kamora {

namespace {

struct BoxCaption {
    Choice choice;
    // UTF-8 bytes, so they are decoded with QString::fromUtf8 when the box is made.
    const char* text;
};

// The captions of the one-account window's boxes, in its order.
constexpr BoxCaption kBoxes[] = {
    {Choice::Duels, "Наехать на случайного друга (2 раза в сутки)"},
    {Choice::Votes, "Качать друзьям бицуху"},
    {Choice::Cigarettes, "Собирать сигареты"},
    {Choice::Rewards, "Собирать прибыль"},
    {Choice::CollectPresents, "Собрать подогревы"},
    {Choice::SendPresents, "Отправлять друзьям подогревы"},
    {Choice::Missions, "Ходки"},
    {Choice::AutoSignIn, "Входить автоматически при запуске (в окне одного аккаунта)"},
};

QLineEdit* Edit(const QString& name, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    return edit;
}

}  // namespace

// The three Make... methods create the widgets that Facts() reads without null checks, so all of
// them have to run here. Qt's parent links own the widgets; the members only point at them.
AccountDialog::AccountDialog(Mode mode, const QString& name, const AccountFacts& facts,
                             const QStringList& cities, Save save, QWidget* parent)
    : QDialog(parent), mode_(mode), save_(std::move(save)), shown_(facts.choices) {
    setObjectName(QStringLiteral("AccountDialog"));
    setWindowTitle(mode == Mode::Add ? QStringLiteral("Новый аккаунт")
                                     : QStringLiteral("Аккаунт %1").arg(name));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(MakeAccountPart(facts));
    left->addWidget(MakeProxyPart(facts.proxy));
    left->addStretch();
    columns->addLayout(left);
    columns->addWidget(MakeChoicesPart(facts, cities));
    layout->addLayout(columns);
    if (name_ != nullptr) {
        // MakeAccountPart leaves the name field empty; the name is put in here, and for an
        // existing account the field is locked, since changing the text would not rename the
        // folder.
        name_->setText(name);
        name_->setReadOnly(mode == Mode::Edit);
    }
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("DialogProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #ffb46e;"));
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("SaveButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Save leads to the override below, not straight to closing, which is what lets a refused save
    // leave the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &AccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AccountDialog::reject);
    layout->addWidget(buttons);
}

QWidget* AccountDialog::MakeAccountPart(const AccountFacts& facts) {
    auto* group = new QGroupBox(QStringLiteral("Аккаунт"), this);
    auto* form = new QFormLayout(group);
    name_ = Edit(QStringLiteral("AccountName"), {}, group);
    name_->setToolTip(QStringLiteral("Имя папки аккаунта"));
    form->addRow(QStringLiteral("Имя:"), name_);
    network_ = new QComboBox(group);
    network_->setObjectName(QStringLiteral("AccountNetwork"));
    network_->addItems({QStringLiteral("ВКонтакте"), QStringLiteral("Мой Мир")});
    // Index 0 or 1 is the portal number itself, and Facts() returns the index, so the order of the
    // two items must stay. Any value other than 1 shows as the first network.
    network_->setCurrentIndex(facts.portal == 1 ? 1 : 0);
    form->addRow(QStringLiteral("Сеть:"), network_);
    login_ = Edit(QStringLiteral("AccountLogin"), facts.login, group);
    form->addRow(QStringLiteral("Логин:"), login_);
    password_ = Edit(QStringLiteral("AccountPassword"), {}, group);
    password_->setEchoMode(QLineEdit::Password);
    // The saved password is only hinted at in the placeholder. The field's text stays empty, and
    // WriteFacts takes an empty password as "keep the saved one".
    if (facts.hasSavedPassword) {
        password_->setPlaceholderText(QStringLiteral("сохранён; введите новый, чтобы заменить"));
    }
    form->addRow(QStringLiteral("Пароль:"), password_);
    return group;
}

QWidget* AccountDialog::MakeChoicesPart(const AccountFacts& facts, const QStringList& cities) {
    auto* group = new QGroupBox(QStringLiteral("Что делать"), this);
    auto* column = new QVBoxLayout(group);
    for (const BoxCaption& caption : kBoxes) {
        auto* box = new QCheckBox(QString::fromUtf8(caption.text), group);
        box->setObjectName(ChoiceKey(caption.choice));
        // Any value but 0 ticks the box, and Facts() gives back only 0 or 1: a stored 2 shows as
        // ticked and is returned as 1.
        box->setChecked(facts.choices.Get(caption.choice) != 0);
        boxes_[caption.choice] = box;
        column->addWidget(box);
    }
    auto* form = new QFormLayout;
    present_ = new QComboBox(group);
    present_->setObjectName(ChoiceKey(Choice::Present));
    present_->addItems({QStringLiteral("Хлеб"), QStringLiteral("Шоколад"),
                        QStringLiteral("Колбаса"), QStringLiteral("Карты"), QStringLiteral("Чай")});
    // The present is kept as a position in this list (2 is "Колбаса"), so inserting or reordering
    // items would change the meaning of saved choices.
    present_->setCurrentIndex(facts.choices.present);
    form->addRow(QStringLiteral("Подогрев:"), present_);
    city_ = new QComboBox(group);
    city_->setObjectName(ChoiceKey(Choice::City));
    if (cities.isEmpty()) {
        // The list comes from the game: until this account's bot has signed
        // in, the saved choice stays as it is.
        city_->addItem(QStringLiteral("список появится, когда бот войдёт в игру"));
        // The disabled state is also the mark Facts() tests: the placeholder's index 0 must not be
        // taken for a chosen city.
        city_->setEnabled(false);
    } else {
        city_->addItems(cities);
        // A saved index may not fit the present list. With 5 cities, 7 becomes 4 and -1 becomes 0,
        // and that bounded index is what the next save returns.
        city_->setCurrentIndex(qBound(0, facts.choices.city, static_cast<int>(cities.size()) - 1));
    }
    form->addRow(QStringLiteral("Город:"), city_);
    column->addLayout(form);
    column->addStretch();
    return group;
}

QWidget* AccountDialog::MakeProxyPart(const ProxyFields& proxy) {
    auto* group = new QGroupBox(QStringLiteral("Свой прокси аккаунта"), this);
    group->setObjectName(QStringLiteral("ProxyGroup"));
    auto* form = new QFormLayout(group);
    proxyType_ = new QComboBox(group);
    proxyType_->setObjectName(QStringLiteral("ProxyType"));
    proxyType_->addItems({QStringLiteral("нет"), kProxyHttpWord, kProxySocks5Word});
    // The items stand in the order of ProxyFields::Type's values, because the index is cast from
    // the type here and back to it in Facts().
    proxyType_->setCurrentIndex(static_cast<int>(proxy.type));
    form->addRow(QStringLiteral("Тип:"), proxyType_);
    proxyHost_ = Edit(QStringLiteral("ProxyHost"), proxy.host, group);
    form->addRow(QStringLiteral("Адрес:"), proxyHost_);
    proxyPort_ = new QSpinBox(group);
    proxyPort_->setObjectName(QStringLiteral("ProxyPort"));
    // The range must be set before the value: a spin box starts with a maximum of 99, so port 8080
    // would be cut to 99.
    proxyPort_->setRange(0, 65535);
    proxyPort_->setValue(proxy.port);
    form->addRow(QStringLiteral("Порт:"), proxyPort_);
    proxyUser_ = Edit(QStringLiteral("ProxyUser"), proxy.user, group);
    form->addRow(QStringLiteral("Пользователь:"), proxyUser_);
    proxyPassword_ = Edit(QStringLiteral("ProxyPassword"), {}, group);
    proxyPassword_->setEchoMode(QLineEdit::Password);
    if (proxy.hasSavedPassword) {
        proxyPassword_->setPlaceholderText(QStringLiteral("сохранён"));
    }
    form->addRow(QStringLiteral("Пароль:"), proxyPassword_);
    // Index 0 means no proxy and greys out the four fields. Their contents stay, and Facts() still
    // returns them. The list's type is spelled out because the fields are of different widget
    // classes.
    const auto enable = [this] {
        const bool on = proxyType_->currentIndex() != 0;
        for (QWidget* field :
             std::initializer_list<QWidget*>{proxyHost_, proxyPort_, proxyUser_, proxyPassword_}) {
            field->setEnabled(on);
        }
    };
    connect(proxyType_, &QComboBox::currentIndexChanged, this, enable);
    // The type was selected before the signal was connected, so the first state has to be set by
    // hand.
    enable();
    return group;
}

// The text is returned untrimmed; AccountNameProblem refuses a name with spaces at either end.
QString AccountDialog::Name() const {
    return name_->text();
}

AccountFacts AccountDialog::Facts() const {
    AccountFacts facts;
    facts.portal = network_->currentIndex();
    facts.login = login_->text().trimmed();
    // Unlike the login, a password is taken exactly as typed, for spaces may belong to it.
    facts.password = password_->text();
    // Starting from the choices that came in carries over the values this form has no widget for,
    // and the saved city while the city list is disabled.
    facts.choices = shown_;
    for (const auto& [choice, box] : boxes_) {
        facts.choices.Set(choice, box->isChecked() ? 1 : 0);
    }
    facts.choices.present = present_->currentIndex();
    if (city_->isEnabled()) {
        facts.choices.city = city_->currentIndex();
    }
    // The bot has the password only from options.ini.
    facts.choices.saveCredentials = true;
    facts.proxy.type = static_cast<ProxyFields::Type>(proxyType_->currentIndex());
    facts.proxy.host = proxyHost_->text().trimmed();
    facts.proxy.port = proxyPort_->value();
    facts.proxy.user = proxyUser_->text();
    facts.proxy.password = proxyPassword_->text();
    return facts;
}

// Returns the first problem found, or empty. A missing password is refused only for a new account,
// since an edit may leave the saved one in place. The account's name is not judged here.
QString AccountDialog::Check() const {
    const AccountFacts facts = Facts();
    if (facts.login.isEmpty()) {
        return QStringLiteral("Укажите логин.");
    }
    if (mode_ == Mode::Add && facts.password.isEmpty()) {
        return QStringLiteral("Укажите пароль.");
    }
    return ProxyFieldsProblem(facts.proxy);
}

QString AccountDialog::Problem() const {
    return problem_->text();
}

void AccountDialog::accept() {
    QString problem = Check();
    // The callback runs only on a form that passed Check(). With no callback set, a valid form
    // closes without saving anything.
    if (problem.isEmpty() && save_) {
        problem = save_(*this);
    }
    // Set on success too, so the text of an earlier failed try does not linger.
    problem_->setText(problem);
    if (problem.isEmpty()) {
        // The callback has already read the passwords by now. After the close Facts() returns them
        // empty, so a caller must take them inside the callback.
        password_->clear();
        proxyPassword_->clear();
        QDialog::accept();
    }
}

}  // namespace kamora
