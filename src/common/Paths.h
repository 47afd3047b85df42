#pragma once
#include <QString>

namespace velodna {
// A folder text from the options made ready to take a file name: "/" is
// appended unless the text is empty (the current folder) or already ends in
// "/" or "\".
QString folderWithSeparator(const QString& folderText);
} // namespace velodna
