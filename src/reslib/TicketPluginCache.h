#pragma once
#include <QDateTime>
#include <QString>
#include <memory>

#include "reslib/TicketPlugin.h"

namespace velodna {

// Parsed plug-ins by path. A file is read again only when its size or
// modification time changes; a file that is gone, or is not a plug-in, gives
// nullptr. The console draws a ticket at every stop, so this keeps parsing
// off the step.
class TicketPluginCache {
  public:
    const TicketPlugin* get(const QString& path);
    void clear();

  private:
    QString path_;
    qint64 size_ = -1;
    QDateTime modified_;
    bool valid_ = false; // path_/size_/modified_ describe a read attempt
    std::unique_ptr<TicketPlugin> plugin_;
};

} // namespace velodna
