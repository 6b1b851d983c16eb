#pragma once
// For as long as it lives, the texts of the message boxes the window would
// show are kept here instead of shown.

#include <QString>
#include <vector>

#include "app/message_display.h"

namespace kamora::test {

class MessageCapture {
  public:
    MessageCapture() {
        SetMessageSink(
            [this](MessageKind, const QString&, const QString& text) { texts_.push_back(text); });
    }
    ~MessageCapture() { SetMessageSink({}); }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const std::vector<QString>& Texts() const { return texts_; }

  private:
    std::vector<QString> texts_;
};

}  // namespace kamora::test
