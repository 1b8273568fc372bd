#include "PictureFile.h"

#include "BoundedFile.h"

#include <QImageReader>

namespace {

// What a decoder may allocate for one picture, in MB: the pixels at eight
// bytes each (sixteen bits a channel). A decoder that cannot tell the size
// before decoding stops there.
constexpr int AllocationLimitMB = int(MaxPicturePixels * 8 / (1024 * 1024));

QString sizeProblem(QSize size) {
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels <= MaxPicturePixels && size.width() <= MaxPictureSide && size.height() <= MaxPictureSide)
        return {};
    return QStringLiteral("it is %1 x %2 pixels and would take %3 decoded, more than any picture (at most %4 "
                          "pixels, %5 a side)")
        .arg(size.width())
        .arg(size.height())
        .arg(SizeText(pixels * 4))
        .arg(MaxPicturePixels)
        .arg(MaxPictureSide);
}

QImage failed(QString *error, const QString &reason) {
    if (error)
        *error = reason;
    return {};
}

} // namespace

QImage DecodePictureFile(const QString &path, QString *error) {
    if (path.isEmpty())
        return failed(error, QStringLiteral("no picture file was named"));
    if (const QString problem = BoundedFileProblem(path, MaxPictureFileBytes, QStringLiteral("picture file"));
        !problem.isEmpty())
        return failed(error, problem);
    // Set for every decoder of the process, each time: nothing else sets it.
    QImageReader::setAllocationLimit(AllocationLimitMB);
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid())
        if (const QString problem = sizeProblem(size); !problem.isEmpty())
            return failed(error, problem);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return failed(error, QStringLiteral("it cannot be decoded (%1)").arg(reader.errorString()));
    if (const QString problem = sizeProblem(image.size()); !problem.isEmpty())
        return failed(error, problem);
    return image;
}
