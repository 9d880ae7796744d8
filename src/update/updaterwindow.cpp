/*
 * Stages a half-finished update in a temporary folder and saves a picture of its form. The rows
 * and the gauge are set by hand after the list is loaded, so no download runs.
 */
#include "updaterwindow.h"

#include "desktop.h"
#include "gauge.h"
#include "mainform.h"
#include "manifest.h"
#include "settingsstore.h"
#include "updateconfig.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace twinsift::update {

bool RenderUpdaterWindowPng(const QString& pngPath)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString base = UpdateBaseUrl(QStringLiteral("updates.example"));
    const std::vector<ReleaseFile> files{{QStringLiteral("Twinsift"), {2'411'520, QByteArray(32, '\0'), true}},
                                         {QStringLiteral("Update"), {1'048'576, QByteArray(32, '\0'), true}},
                                         {QStringLiteral("Tarkeld Twinsift.html"), {40'960, QByteArray(32, '\0'), false}}};
    QFile manifest(QDir(folder.path()).filePath(QString::fromLatin1(kManifestName)));
    if (!manifest.open(QIODevice::WriteOnly))
        return false;
    manifest.write(WriteManifest("2026.2", base, files));
    // Closing flushes the buffered bytes, so a reader opening the file by name finds it whole.
    manifest.close();

    SettingsStore settings(QDir(folder.path()).filePath(QStringLiteral("settings.json")));
    RecordingDesktop desktop;
    // The form gets pointers to locals declared before it; it is destroyed first, while they still
    // live.
    TMainForm form({.programFolder = folder.path(), .baseUrl = base, .settings = &settings, .desktop = &desktop});
    form.LoadFileList();
    // Mid-way: the first file done, the second arriving.
    form.FileListView->topLevelItem(0)->setText(1, QStringLiteral("2355 KB"));
    // 650'000 / 1024 rounds down to 634, matching the gauge below; 2'411'520 / 1024 is the first
    // row's 2355.
    form.FileListView->topLevelItem(1)->setText(1, QStringLiteral("634 KB"));
    form.FileListView->setCurrentItem(form.FileListView->topLevelItem(1));
    form.PB_Whole->SetMaxValue(1'048'576);
    form.PB_Whole->SetProgress(650'000);
    form.setAttribute(Qt::WA_DontShowOnScreen);
    // The form is never shown, so its style is applied here, before the grab.
    form.ensurePolished();
    return form.grab().save(pngPath, "PNG");
}

}  // namespace twinsift::update
