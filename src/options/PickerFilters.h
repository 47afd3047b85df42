#pragma once
// The file-type lists the options dialog's "..." buttons hand to the file
// dialog, in the companion library's form: description and pattern, each
// followed by a NUL, the list closed by one more NUL.
#include <QString>

namespace velodna {

// Panel pictures: BMP, GIF, JPEG.
QString panelPictureFilter();
// Sounds: WAV, MP3, MIDI.
QString soundFileFilter();
// Ticket plug-ins: .4SP.
QString ticketPluginFilter();

} // namespace velodna
