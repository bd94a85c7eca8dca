#pragma once

// The face a font family is shown in. A family that is installed is shown as
// itself. One that is not is shown in the face the system puts in its place:
// the first installed family among the system's substitutes for it (with
// fontconfig; Liberation Sans, the metric-compatible twin, for "Arial" on
// Debian). Asked for by its own name, Qt would find that face only by
// searching every installed font; asked for by the substitute's, it loads it
// at once. Without fontconfig the family stays as asked.

#include <QString>

QString fontFace(const QString &family);
