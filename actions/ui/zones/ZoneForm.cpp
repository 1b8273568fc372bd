#include "ZoneForm.h"

#include "platform/ui/LayeredImage.h"

#include <QVBoxLayout>

TZoneForm::TZoneForm(TInstance &app, const QString &name, const QString &caption, int clientWidth,
                     int clientHeight, const QString &imageName, int zone, const QString &helpKeyword)
    : TForm(app, name, caption, clientWidth, clientHeight) {
    Image = new TLayeredImage(this);
    Image->setObjectName(imageName);
    Image->Tag = zone;
    Image->HelpKeyword = helpKeyword;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image);
}
