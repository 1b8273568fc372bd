/*
 * Shows a Markdown file in a window that is built once per owner and found again by object name.
 * The file is read before any widget is touched, so a failed open leaves a window already on
 * screen with its old text.
 */
#include "ReadmeWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

QWidget *ShowReadme(QWidget *owner, const QString &path, QString &error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return nullptr;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // The search covers the owner's whole child tree, so owner must not be null.
    auto *browser = owner->findChild<QTextBrowser *>(QStringLiteral("ReadmeText"));
    if (!browser) {
        // Qt::Window makes this child a separate top-level window that the owner still deletes.
        // Closing it only hides it, so the next call finds it again.
        auto *window = new QWidget(owner, Qt::Window);
        window->setObjectName(QStringLiteral("ReadmeWindow"));
        window->setWindowTitle(QStringLiteral("Tessarolde Readme"));
        browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("ReadmeText"));
        // Addresses in the text open in the desktop's browser.
        browser->setOpenExternalLinks(true);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        window->resize(760, 640);
    }
    // Pictures and other files the text names are found beside it.
    browser->setSearchPaths({QFileInfo(path).absolutePath()});
    browser->setMarkdown(text);
    QWidget *window = browser->window();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
