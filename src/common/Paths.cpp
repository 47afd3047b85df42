/*
 * Works on the text alone: "fares" becomes "fares/", and the disk is not consulted.
 */
#include "common/Paths.h"

namespace velodna {

QString folderWithSeparator(const QString& folderText)
{
    if (folderText.isEmpty() || folderText.endsWith(u'/') || folderText.endsWith(u'\\'))
        return folderText;
    return folderText + u'/';
}

} // namespace velodna
