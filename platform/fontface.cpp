/*
 * Returns the family itself if installed, else the first installed name on fontconfig's
 * substitution list, else the name as asked.
 */
#include "fontface.h"

#include <QFontDatabase>
#include <QStringList>

#ifdef KALVERO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

QString fontFace(const QString &family)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(family, Qt::CaseInsensitive))
        return family;
    QString face = family;
#ifdef KALVERO_FONTCONFIG
    // The system's own substitution rules, without a sort or a match over
    // the installed fonts.
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    // The null configuration stands for the current one. The rules extend the pattern's family
    // list, which the loop then reads in order of preference.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcChar8 *substitute = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &substitute) == FcResultMatch; ++i) {
        // The string belongs to the pattern, so it is copied before the pattern is destroyed.
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(substitute));
        if (installed.contains(name, Qt::CaseInsensitive)) {
            face = name;
            break;
        }
    }
    FcPatternDestroy(pattern);
#endif
    return face;
}
