/*
 * Hands each message to the installed sink or, without one, to a modal Qt box; the sink is looked
 * up on every call, so a change takes effect with the next message.
 */
#include "app/message_display.h"

#include <QMessageBox>
#include <utility>

namespace kamora {

namespace {

MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

}  // namespace

void SetMessageSink(MessageSink sink) {
    Sink() = std::move(sink);
}

void ShowInformation(QWidget* parent, const QString& title, const QString& text) {
    if (Sink()) {
        Sink()(MessageKind::Information, title, text);
        return;
    }
    QMessageBox::information(parent, title, text);
}

void ShowError(QWidget* parent, const QString& title, const QString& text) {
    if (Sink()) {
        Sink()(MessageKind::Error, title, text);
        return;
    }
    QMessageBox::critical(parent, title, text);
}

}  // namespace kamora
