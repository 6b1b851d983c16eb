#pragma once
// What the program that started this bot asks of it, one word a line on
// standard input ("cycle"): read by a thread of its own, since a blocking
// read is the one way to wait for a pipe that works alike on every system
// (standard_input.h), and handed to the main thread. The end of the input ends only the reading;
// a word this version does not know is passed over.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace kamora {

class CommandInput : public QObject {
    Q_OBJECT
  public:
    // `onLine` runs in this object's thread with each line, trimmed.
    explicit CommandInput(std::function<void(const QString&)> onLine);
    ~CommandInput() override;

  private:
    struct Shared;
    static void Hand(const std::shared_ptr<Shared>& shared, const QPointer<CommandInput>& self,
                     const QString& line);
    std::shared_ptr<Shared> shared_;
    std::function<void(const QString&)> onLine_;
};

}  // namespace kamora
