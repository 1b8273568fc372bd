#pragma once
// One table with cards on it, a recording stand-in for the sound player and
// the commands the table sent read back from its game log.
#include "support/CraftedFiles.h"
#include "support/TwoTables.h"
#include "tableview/TableFixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPainter>

struct CardStateFixture : ::testing::Test {
    TempFolder tools;
    QByteArray oldPath = qgetenv("PATH");
    std::unique_ptr<TableFixture> t;
    TForm1 *f = nullptr;
    int logStart = 0;

    void SetUp() override {
        const QString script =
            tools.write("bin/paplay", "#!/bin/sh\necho \"$1\" >> \"" + tools.path().toUtf8() + "played.txt\"\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        qputenv("PATH", tools.path().toUtf8() + "bin:" + oldPath);
        t = std::make_unique<TableFixture>();
        f = &t->f;
        f->Player[0].Name = "Red";
        for (const char *sound : {"Tap", "Untap", "Transform", "Draw"})
            t->temp.write(QString("Sounds/%1.wav").arg(sound), TinyWave());
        t->picture("Bear", QColor(0, 160, 0));
        f->Image32->resize(600, 300);
        logStart = int(GameLogLines(t->temp).size());
    }
    void TearDown() override {
        t.reset();
        qputenv("PATH", oldPath);
    }

    // Sounds played so far (a new card's "Draw.wav" left out), waiting
    // until at least n have been played.
    QStringList played(int atLeast = 0) const {
        auto names = [this] {
            QStringList out;
            for (const QString &path : QString::fromUtf8(tools.read("played.txt")).split('\n', Qt::SkipEmptyParts))
                if (!path.endsWith("/Draw.wav"))
                    out.append(path.section('/', -1));
            return out;
        };
        WaitUntil([&] { return names().size() >= atLeast; }, 2000);
        return names();
    }
    // Commands sent since the last call.
    QStringList sent() {
        const QStringList log = GameLogLines(t->temp);
        const QStringList out = log.mid(logStart);
        logStart = int(log.size());
        return out;
    }
    QString lastLine() const { return ChatLines(*f).last(); }

    TCard &card(qint32 uid, int zone = 1) { return t->zone(zone).Self[f->FindIndexByID(t->zone(zone), uid)]; }
    bool has(qint32 uid, int zone = 1) { return f->FindIndexByID(t->zone(zone), uid) >= 0; }
    TLayeredImage *image(int zone = 1) { return f->Player[0].Tabletop.Self[zone]; }
    double angle(qint32 uid, int zone = 1) { return image(zone)->Layer(f->FindIndexByID(t->zone(zone), uid)).Angle; }

    // A card of the own table (or another own zone) made with CreateCard.
    void put(qint32 uid, int zone = 1, bool turned = false, bool flipped = false, const QString &points = QString(),
             const QString &counters = QString(), const QString &name = "Bear") {
        t->create(image(zone), zone, name, uid, 100 + 90 * int(t->zone(zone).Self.size()), 120, turned, flipped,
                  counters, points);
    }
    // The popup opened on the card.
    void popup(qint32 uid, int zone = 1) {
        f->PopupCard = card(uid, zone);
        f->PopupCard.Location = zone;
    }
};
