/*
 * Keeps the most recently read ticket plug-in and hands it out again while path, size and
 * modification time still match.
 */
#include "reslib/TicketPluginCache.h"

#include <QFileInfo>

namespace velodna {

const TicketPlugin* TicketPluginCache::get(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QFileInfo file(path);
    if (!file.isFile()) {
        clear();
        return nullptr;
    }
    const qint64 size = file.size();
    const QDateTime modified = file.lastModified();
    if (valid_ && path == path_ && size == size_ && modified == modified_)
        return plugin_.get();
    TicketPluginRead read = readTicketPluginFile(path);
    path_ = path;
    size_ = size;
    modified_ = modified;
    valid_ = true;
    if (auto* plugin = std::get_if<TicketPlugin>(&read))
        plugin_ = std::make_unique<TicketPlugin>(std::move(*plugin));
    else
        plugin_.reset();
    // The cache owns the result, which a later reread or clear() destroys; a failed read is
    // remembered as nullptr and not retried until the file changes.
    return plugin_.get();
}

void TicketPluginCache::clear()
{
    path_.clear();
    size_ = -1;
    modified_ = {};
    valid_ = false;
    plugin_.reset();
}

} // namespace velodna
