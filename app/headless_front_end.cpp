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

HeadlessFrontEnd::HeadlessFrontEnd(Bot& bot) : bot_(bot) {}

void HeadlessFrontEnd::SetSignInForm(const QString& login, const QString& password,
                                     bool saveCredentials) {
    login_ = login;
    password_ = password;
    saveCredentials_ = saveCredentials;
}

bool HeadlessFrontEnd::IsChecked(const QString& checkBox) const {
    const std::optional<Choice> choice = ChoiceOfKey(checkBox);
    return choice && choices_.Get(*choice) != 0;
}

void HeadlessFrontEnd::SetChecked(const QString& checkBox, bool checked) {
    const std::optional<Choice> choice = ChoiceOfKey(checkBox);
    if (!choice) {
        return;
    }
    const bool changed = (choices_.Get(*choice) != 0) != checked;
    choices_.Set(*choice, checked);
    // As with the window's check boxes, a state set from code runs the click
    // handler when it really changes.
    if (changed) {
        bot_.sCheckBoxClick(checkBox, checked);
    }
}

void HeadlessFrontEnd::SetPresentIndex(int index) {
    choices_.present = (index >= 0 && index < 5) ? index : -1;
}

void HeadlessFrontEnd::SetCityNames(const QStringList& names) {
    cities_ = names;
    // An index into the old list could lie past the end of the new one, and CurrentCityText checks
    // only that it is not negative.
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
    // exit() has no effect while no event loop runs, so the request is kept in a flag as well.
    closeRequested_ = true;
    QCoreApplication::exit(kExitStartFailed);
}

}  // namespace kamora
