#pragma once
// Message boxes of the window and the program entry. By default they are the
// platform's modal boxes; a test installs a sink instead, so that nothing
// waits for a click that never comes.

#include <QString>
#include <functional>

class QWidget;

namespace kamora {

enum class MessageKind { Information, Error };

using MessageSink =
    std::function<void(MessageKind kind, const QString& title, const QString& text)>;

// An empty sink restores the message boxes.
void SetMessageSink(MessageSink sink);

// A modal information box (the sign-in's and start sequence's messages).
void ShowInformation(QWidget* parent, const QString& title, const QString& text);
// The standard error display: a modal critical box; the caller goes on.
void ShowError(QWidget* parent, const QString& title, const QString& text);

}  // namespace kamora
