#pragma once
// Adding an account, or changing one: its name (the folder's, fixed once
// made), network, login, password (typed, never shown again), the choices
// with the table's defaults, and the account's own proxy.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <map>

#include "app/accounts/account_files.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace kamora {

class AccountDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Mode { Add, Edit };
    // `save` is asked on "Сохранить": empty when it saved, else the reason,
    // shown in the dialog, which then stays open.
    using Save = std::function<QString(const AccountDialog&)>;

    AccountDialog(Mode mode, const QString& name, const AccountFacts& facts,
                  const QStringList& cities, Save save, QWidget* parent = nullptr);

    QString Name() const;
    AccountFacts Facts() const;
    QString Problem() const;

    void accept() override;

  private:
    QWidget* MakeAccountPart(const AccountFacts& facts);
    QWidget* MakeChoicesPart(const AccountFacts& facts, const QStringList& cities);
    QWidget* MakeProxyPart(const ProxyFields& proxy);
    QString Check() const;

    Mode mode_;
    Save save_;
    AccountChoices shown_;  // the choices as they came, for those not shown
    QLineEdit* name_ = nullptr;
    QComboBox* network_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    std::map<Choice, QCheckBox*> boxes_;
    QComboBox* present_ = nullptr;
    QComboBox* city_ = nullptr;
    QComboBox* proxyType_ = nullptr;
    QLineEdit* proxyHost_ = nullptr;
    QSpinBox* proxyPort_ = nullptr;
    QLineEdit* proxyUser_ = nullptr;
    QLineEdit* proxyPassword_ = nullptr;
    QLabel* problem_ = nullptr;
};

}  // namespace kamora
