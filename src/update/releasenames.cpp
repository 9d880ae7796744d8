/*
 * Plain string work on release names, with no disk access: a manifest URL is cut to a relative
 * name, which can then be checked part by part or turned into a backup name.
 */
#include "releasenames.h"

#include <QStringList>

namespace twinsift::update {

bool IsSafeRelativeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/'))
        return false;
    for (const QChar c : name) {
        if (c == u':' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // The split keeps empty parts, so "a//b" and "a/" are refused below.
    const QStringList parts = name.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

QString BackupName(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // In "lib.d/tool" the dot (3) lies before the slash (5), so the result is "lib.d/tool.BAK".
    if (dot > slash)
        return name.left(dot) + QStringLiteral(".BAK");
    return name + QStringLiteral(".BAK");
}

QString LocalNameFromUrl(const QString& url, const QString& baseUrl)
{
    QString name = url;
    if (!baseUrl.isEmpty())
        name.remove(baseUrl, Qt::CaseSensitive);
    return name;
}

}  // namespace twinsift::update
