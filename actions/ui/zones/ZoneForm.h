#pragma once
// A window that shows one zone in one layered image.
#include "core/ui/Form.h"

class TLayeredImage;

class TZoneForm : public TForm {
    Q_OBJECT
public:
    TZoneForm(TInstance &app, const QString &name, const QString &caption, int clientWidth, int clientHeight,
              const QString &imageName, int zone, const QString &helpKeyword);

    TLayeredImage *Image;
};

#define TESS_ZONE_FORM(Class, imageMember)                                                                             \
    class Class : public TZoneForm {                                                                                   \
    public:                                                                                                            \
        explicit Class(TInstance &app);                                                                                \
        TLayeredImage *imageMember;                                                                                    \
    };
