/*
 * Gathers the picture sizes that exist into one icon, from the first of two theme folders that has
 * any; the two are not mixed. The icon is null when neither has one.
 */
#include "ProgramIcon.h"

#include <QDir>
#include <QFileInfo>

QIcon ProgramIcon(const QString &dataFolder, const QString &name) {
    QIcon icon;
    // The folder is joined as it stands, so dataFolder must end with a slash.
    const QStringList themes = {dataFolder + "AppIcons/hicolor/",
                                QDir::cleanPath(dataFolder + "../icons/hicolor") + "/"};
    for (const QString &theme : themes) {
        for (int size : ProgramIconSizes) {
            const QString file = QStringLiteral("%1%2x%2/apps/%3.png").arg(theme).arg(size).arg(name);
            if (QFileInfo::exists(file))
                icon.addFile(file, QSize(size, size));
        }
        if (!icon.isNull())
            break;
    }
    return icon;
}
