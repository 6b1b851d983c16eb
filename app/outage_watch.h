#pragma once
// Tells, from the log's messages, when the outside services have been
// unreachable long enough that the user should hear of it even with the window
// hidden. The requests retry for ever and log each failure; any other message
// means that something got through.

#include <QDateTime>
#include <QString>

namespace kamora {

class OutageWatch {
  public:
    static constexpr qint64 kReportAfterMs = 3 * 60 * 1000;
    // Failures further apart than this (more than the longest wait between two
    // cycles) are separate outages.
    static constexpr qint64 kSameOutageMs = 65 * 60 * 1000;

    static bool IsFailure(const QString& message);

    // Notes one logged message. True once per outage: for the first failure
    // that comes kReportAfterMs or more after the outage began.
    bool Note(const QDateTime& when, const QString& message);

    // When the current outage began; invalid when there is none.
    QDateTime Since() const { return since_; }

  private:
    QDateTime since_;
    QDateTime last_;
    bool reported_ = false;
};

}  // namespace kamora
