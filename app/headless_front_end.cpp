#include "app/headless_front_end.h"

#include <QCoreApplication>
#include <QTextStream>

#include "app/command_line.h"
#include "common/console_output.h"

namespace kamora {

namespace {

QTextStream& Err() {
    static QTextStream stream(&StandardDevice(StandardStream::Error));
    return stream;
}

}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(Bot& bot) : bot_(bot) {
    // The states the window's action check boxes have before anything is
    // restored; LoadActionSettings then reads options.ini over them.
    for (const char* name :
         {"sCheckBox1", "sCheckBox2", "sCheckBox3", "sCheckBox5", "sCheckBox8"}) {
        checks_.insert(QString::fromLatin1(name), true);
    }
    checks_.insert(QStringLiteral("sCheckBox6"), false);
    checks_.insert(QStringLiteral("sCheckBox7"), false);
}

void HeadlessFrontEnd::SetSignInForm(const QString& login, const QString& password,
                                     bool saveCredentials) {
    login_ = login;
    password_ = password;
    saveCredentials_ = saveCredentials;
}

bool HeadlessFrontEnd::IsChecked(const QString& checkBox) const {
    return checks_.value(checkBox, false);
}

void HeadlessFrontEnd::SetChecked(const QString& checkBox, bool checked) {
    const bool changed = checks_.value(checkBox, false) != checked;
    checks_.insert(checkBox, checked);
    // As with the window's check boxes, a state set from code runs the click
    // handler when it really changes.
    if (changed) {
        bot_.sCheckBoxClick(checkBox, checked);
    }
}

void HeadlessFrontEnd::SetPresentIndex(int index) {
    presentIndex_ = (index >= 0 && index < 5) ? index : -1;
}

void HeadlessFrontEnd::SetCityNames(const QStringList& names) {
    cities_ = names;
    cityIndex_ = -1;
}

void HeadlessFrontEnd::SelectCity(int index) {
    cityIndex_ = (index >= 0 && index < cities_.size()) ? index : -1;
}

QString HeadlessFrontEnd::CurrentCityText() const {
    return cityIndex_ >= 0 ? cities_.at(cityIndex_) : QString();
}

void HeadlessFrontEnd::ShowMessage(const QString& text) {
    lastMessage_ = text;
    Err() << text << Qt::endl;
}

void HeadlessFrontEnd::SetTitleButtonVisible(bool visible) {
    if (visible) {
        Err() << "The publisher has a notice; see " << bot_.DownloadPageUrl().toString()
              << Qt::endl;
    }
}

void HeadlessFrontEnd::OpenUrl(const QUrl& url) {
    Err() << url.toString() << Qt::endl;
}

void HeadlessFrontEnd::CloseApplication() {
    closeRequested_ = true;
    QCoreApplication::exit(kExitStartFailed);
}

}  // namespace kamora
