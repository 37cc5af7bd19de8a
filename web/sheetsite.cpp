/*
 * Answers every GET of the sheet viewer from two connections set to query-only, on the plan and
 * settings databases of the workspace's database folder. get() first lets refreshIfChanged()
 * compare the databases' version with the last one seen and drop the table, layout, page and
 * search caches when it moved; it then routes the path to the operation list, an operation sheet
 * or its body, stamp or PDF, a router page, a picture, or the style sheet and script. Sheets are
 * laid out from the grid layouts of the settings database through layoutColumns(), and each
 * sheet's SHA-1 stamp in stamps_ lets the page's script notice a change by polling. Values read
 * from the databases are escaped with htmlEscape() before going into the HTML.
 */
#include "web/sheetsite.h"

#include "data/errors.h"
#include "shell/configfile.h"
#include "web/pagestyle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Largest side of a thumbnail in pixels; the style sheet also caps thumbnail images at 160px high.
constexpr int ThumbnailSize = 160;
// Checked on the decoded search text and written as maxlength into the search box, so a browser
// that keeps the limit never meets the 400 reply.
constexpr int MaxSearchLength = 200;

// Reads key from the [Tarnel] section, trimmed; a key that is missing or only white space gives
// def.
QString iniValue(const QByteArray &ini, const QString &key, const QString &def)
{
    const std::optional<QString> v = ConfigFile::lookup(ini, QStringLiteral("Tarnel"), key);
    return v && !v->trimmed().isEmpty() ? v->trimmed() : def;
}

// SQLite keeps 1.0 as "1.0"; the grids show it as 1.
QString tidyNumber(const QString &text)
{
    // Example: "12.0" gives "12" and "-3.0" gives "-3", while "12.50", "1.0e5" and "abc.0" stay as
    // they are.
    static const QRegularExpression wholeReal(QStringLiteral("^-?\\d+\\.0$"));
    // Most cells are not numbers: spare them the expression.
    if (!text.endsWith(QLatin1String(".0")))
        return text;
    return wholeReal.match(text).hasMatch() ? text.left(text.size() - 2) : text;
}

// Only a valid URL whose scheme is http, https, ftp or mailto becomes a link; any other text in a
// hyperlink field, a javascript: address for one, shows as plain text.
bool safeLinkScheme(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
            || scheme == QLatin1String("mailto"));
}

// Percent-encodes a field name so it can stand as one path segment of a picture address.
QString urlPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Keeps every item of base and replaces any page: with q=bolt and page 3 the result is
// "/?q=bolt&amp;page=3", escaped because it goes into an href attribute.
QString pageLink(const QUrlQuery &base, int page)
{
    QUrlQuery q = base;
    q.removeAllQueryItems(QStringLiteral("page"));
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    return htmlEscape(QStringLiteral("/?") + q.toString(QUrl::FullyEncoded));
}

} // namespace

// Escapes the five characters that matter in element text and in attribute values quoted with
// either quote mark, and drops NUL characters altogether.
QString htmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case 0: break;
        default: out += c;
        }
    }
    return out;
}

// The visitor sees only a fixed title for the status, the generic one for 500 and any other code;
// the detail, which may carry database or file errors, goes only into logReason.
WebReply errorReply(int status, const QString &logReason)
{
    QString title;
    switch (status) {
    case 400: title = QStringLiteral("Bad request"); break;
    case 401: title = QStringLiteral("Not signed in"); break;
    case 404: title = QStringLiteral("Not found"); break;
    case 405: title = QStringLiteral("Not allowed"); break;
    case 413: title = QStringLiteral("Request too large"); break;
    case 414: title = QStringLiteral("Address too long"); break;
    default: title = QStringLiteral("The page cannot be shown"); break;
    }
    WebReply r;
    r.status = status;
    r.body = pageFrame(title, QStringLiteral("<h1>%1</h1><p><a href=\"/\">Operation list</a></p>").arg(title)).toUtf8();
    r.logReason = logReason;
    return r;
}

// Throws VerodanError when tarnel.ini cannot be read; main reports that and stops. DatabasePath
// and ReportPath may be absolute or relative to the workspace; either left blank means the
// workspace folder itself.
SheetSite::SheetSite(const Options &options) : workspace_(QFileInfo(options.workspace).absoluteFilePath()), pageSize_(options.pageSize)
{
    QFile iniFile(QDir(workspace_).filePath(QStringLiteral("tarnel.ini")));
    if (!iniFile.open(QIODevice::ReadOnly))
        throw VerodanError(QStringLiteral("Cannot read %1: %2").arg(iniFile.fileName(), iniFile.errorString()));
    const QByteArray ini = iniFile.readAll();
    const QString dbPath = iniValue(ini, QStringLiteral("DatabasePath"), {});
    dbFolder_ = dbPath.isEmpty() ? workspace_ : QDir(workspace_).absoluteFilePath(dbPath);
    const QString reportPath = iniValue(ini, QStringLiteral("ReportPath"), {});
    reportFolder_ = reportPath.isEmpty() ? workspace_ : QDir(workspace_).absoluteFilePath(reportPath);

    plan_.open(QDir(dbFolder_).filePath(QStringLiteral("Verodan.mdb")));
    settings_.open(QDir(dbFolder_).filePath(QStringLiteral("settings.mdb")));
    // The desktop programs write; this connection never may, whatever a page asks.
    plan_.executeNative(QStringLiteral("PRAGMA query_only=1"));
    // query_only makes SQLite refuse any statement that would change the file; it holds per
    // connection, so both need it.
    settings_.executeNative(QStringLiteral("PRAGMA query_only=1"));

    // The item tabs as the main window shows them: caption, table, layout table.
    const auto tab = [&](int n, const QString &caption, const QString &table, const QString &layout) {
        // TabName1 to TabName7 of the ini may replace each caption; otherwise the built-in caption
        // stands.
        tabs_ << ItemTab{iniValue(ini, QStringLiteral("TabName%1").arg(n), caption), table, layout};
    };
    // The order of these calls fixes each tab's number t+1, used in /picture/TAB addresses, in the
    // tabN section ids of a sheet and in the report's data source names. Only Process, Control and
    // Op. Detail take their table from the ini (Tab6Table, Tab5Table, Tab4Table).
    tab(1, QStringLiteral("Process"), iniValue(ini, QStringLiteral("Tab6Table"), QStringLiteral("process")),
        QStringLiteral("ProcessGrid"));
    tab(2, QStringLiteral("Control"), iniValue(ini, QStringLiteral("Tab5Table"), QStringLiteral("control")),
        QStringLiteral("ControlGrid"));
    tab(3, QStringLiteral("Setup"), QStringLiteral("Setup"), QStringLiteral("SetupGrid"));
    tab(4, QStringLiteral("Op. Detail"), iniValue(ini, QStringLiteral("Tab4Table"), QStringLiteral("inspection")),
        QStringLiteral("InspectionGrid"));
    tab(5, QStringLiteral("Tools"), QStringLiteral("Tools"), QStringLiteral("grid2"));
    tab(6, QStringLiteral("Fixtures"), QStringLiteral("Fixtures"), QStringLiteral("FixtureGrid"));
    tab(7, QStringLiteral("Gages"), QStringLiteral("Gages"), QStringLiteral("GagesGrid"));

    // The database folder and the workspace are always picture roots, ahead of any --pictures
    // folders; relative picture names are taken from the database folder.
    QStringList folders{dbFolder_, workspace_};
    folders << options.pictureFolders;
    pictures_ = std::make_unique<PictureFiles>(dbFolder_, folders);
    // The baseline version, so the first request rebuilds nothing unless a commit came in between.
    seenVersion_ = dataVersion();
}

SheetSite::~SheetSite() = default;

quint64 SheetSite::dataVersion()
{
    // Changes with every commit of another connection (the desktop programs'), and
    // with a change of the settings file (layouts).
    // Asked before every request: cached statements, reset at once so that no read
    // transaction stays open.
    const auto version = [](SqlConnection &conn) {
        Statement st = conn.prepareCached(QStringLiteral("PRAGMA data_version"));
        // A statement yielding no row counts as version 0.
        const quint64 v = st.next() ? quint64(st.columnInt(0)) : 0;
        st.reset();
        return v;
    };
    // Both versions are packed into one number that is only compared for equality: plan version 3
    // and settings version 2 give 3 * 65536 + 2 = 196610.
    return version(plan_) * 65536u + version(settings_);
}

// Clears each cache built from database contents. stamps_ and pictureCache_ are kept: each stamp
// records the version it was computed at, and each cached picture is checked against its file's
// time and size.
void SheetSite::refreshIfChanged()
{
    const quint64 v = dataVersion();
    if (v == seenVersion_)
        return;
    seenVersion_ = v;
    tableCache_.clear();
    layoutCache_.clear();
    pageCache_.clear();
    pageCacheBytes_ = 0;
    searchRowsValid_ = false;
}

// Fields of a plan table, cached under its upper-case name so spellings differing only in case
// share one entry. A table that does not exist yields no fields and is cached as such. The
// reference points into tableCache_ and holds only until that hash next changes.
const SheetSite::TableInfo &SheetSite::tableInfo(const QString &table)
{
    const QString key = table.toUpper();
    auto it = tableCache_.find(key);
    if (it != tableCache_.end())
        return *it;
    TableInfo info;
    Statement st = plan_.prepareFresh(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)));
    while (st.next()) {
        const QString name = st.columnText(1);
        info.fields << name;
        info.booleans.insert(name.toUpper(), st.columnText(2).toUpper().startsWith(QLatin1String("BOOL")));
    }
    return *tableCache_.insert(key, info);
}

QList<SheetSite::Column> SheetSite::layoutColumns(const QString &layoutTable, const QString &dataTable)
{
    // Cached per layout and data table pair, for example "grid1/programs".
    const QString key = layoutTable + QLatin1Char('/') + dataTable;
    if (auto it = layoutCache_.find(key); it != layoutCache_.end())
        return *it;
    const TableInfo &info = tableInfo(dataTable);
    QList<Column> columns;
    // The main grids' rule: rows in "order", with a heading, shown, naming a field
    // of the data; a grid with no such row shows every field under its name.
    try {
        Statement st = settings_.prepareFresh(
            QStringLiteral("select heading, field, show from %1 order by \"order\"").arg(quoteIdent(layoutTable)));
        while (st.next()) {
            const QString heading = st.columnText(0);
            const QString field = st.columnText(1);
            if (heading.isEmpty() || st.columnInt(2) == 0)
                continue;
            // Layout field names match data fields ignoring case, and the column keeps the data
            // table's own spelling, which is what later gets quoted into SQL. A layout row naming
            // no existing field is dropped.
            for (const QString &f : info.fields)
                if (f.compare(field, Qt::CaseInsensitive) == 0) {
                    columns << Column{f, heading, info.booleans.value(f.toUpper())};
                    break;
                }
        }
    } catch (const DatabaseError &) {
        // A layout table that is missing or lacks heading, field, show or "order" throws; rows
        // already read are dropped so the fallback below takes over.
        columns.clear();
    }
    if (columns.isEmpty())
        for (const QString &f : info.fields)
            columns << Column{f, f, info.booleans.value(f.toUpper())};
    layoutCache_.insert(key, columns);
    return columns;
}

WebReply SheetSite::get(const QString &path, const QUrlQuery &query)
{
    // idAt gives -1 for a missing, non-numeric, zero or negative id, so "/op/0" and "/op/x" fall
    // through to the 404 at the end. A VerodanError from any page becomes a 500 page whose message
    // goes only to the log reason.
    refreshIfChanged();
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const auto idAt = [&](int i) -> qint64 {
        bool ok = false;
        const qint64 id = i < parts.size() ? parts[i].toLongLong(&ok) : 0;
        return ok && id > 0 ? id : -1;
    };
    try {
        if (parts.isEmpty())
            return listPage(query);
        if (parts[0] == QLatin1String("style.css") && parts.size() == 1) {
            WebReply r;
            r.contentType = "text/css; charset=utf-8";
            r.body = pageStyle();
            return r;
        }
        if (parts[0] == QLatin1String("sheet.js") && parts.size() == 1) {
            WebReply r;
            r.contentType = "text/javascript; charset=utf-8";
            r.body = sheetScript();
            return r;
        }
        if (parts[0] == QLatin1String("op") && idAt(1) > 0) {
            if (parts.size() == 2)
                return sheetPage(idAt(1), false);
            if (parts.size() == 3 && parts[2] == QLatin1String("body"))
                return sheetPage(idAt(1), true);
            if (parts.size() == 3 && parts[2] == QLatin1String("stamp"))
                return stampReply(idAt(1));
            if (parts.size() == 3 && parts[2] == QLatin1String("report.pdf"))
                return reportPdf(idAt(1));
        }
        if (parts[0] == QLatin1String("router") && idAt(1) > 0 && parts.size() == 2)
            return routerPage(idAt(1));
        if (parts[0] == QLatin1String("picture"))
            return picture(parts, query);
        return errorReply(404, QStringLiteral("no such page"));
    } catch (const VerodanError &e) {
        return errorReply(500, e.message());
    }
}

// The field name alone decides the form: names containing PICTURE, HYPERLINK or MEMO, tested in
// that order, so PICTUREMEMO shows as a picture. The image shows the thumbnail and links to the
// full size with full=1; alt gives only the file name, never the stored folder.
QString SheetSite::cellHtml(const QString &upperField, const QString &value, const QString &pictureUrl) const
{
    if (value.isEmpty())
        return {};
    if (upperField.contains(QLatin1String("PICTURE"))) {
        const QString url = htmlEscape(pictureUrl);
        return QStringLiteral("<a class=\"pic\" href=\"%1?full=1\" target=\"_blank\"><img src=\"%1\" alt=\"%2\" "
                              "loading=\"lazy\"></a>")
            .arg(url, htmlEscape(QFileInfo(value).fileName()));
    }
    if (upperField.contains(QLatin1String("HYPERLINK")) && safeLinkScheme(value))
        return QStringLiteral("<a href=\"%1\" rel=\"noopener noreferrer\" target=\"_blank\">%2</a>")
            .arg(htmlEscape(QUrl(value.trimmed()).toString(QUrl::FullyEncoded)), htmlEscape(value));
    if (upperField.contains(QLatin1String("MEMO")))
        return QStringLiteral("<div class=\"memo\">%1</div>").arg(htmlEscape(value));
    return htmlEscape(value);
}

WebReply SheetSite::listPage(const QUrlQuery &query)
{
    QString search = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    // Control characters, U+001F among them, are removed, so a search can never hold the column
    // separator of loadSearchRows() and cannot match across two columns.
    search.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (search.size() > MaxSearchLength)
        return errorReply(400, QStringLiteral("search text too long"));
    // A missing, non-numeric or non-positive page number gives page 1.
    const int page = std::max(1, query.queryItemValue(QStringLiteral("page")).toInt());
    const TableInfo &info = tableInfo(QStringLiteral("programs"));
    QStringList searched;
    // Only those of the four search fields that programs has are searched; when none exists, the
    // search text is ignored and the plain list is shown.
    for (const QString &name : {QStringLiteral("P_PART_NUMBER"), QStringLiteral("P_OPERATION"),
                                QStringLiteral("T_MACHINE"), QStringLiteral("P_DESCRIPTION")})
        for (const QString &f : info.fields)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                searched << f;
    const QList<Column> columns = layoutColumns(QStringLiteral("grid1"), QStringLiteral("programs"));
    // P_ID is selected first, so layout column c is read from result column c + 1.
    QStringList selected{QStringLiteral("P_ID")};
    for (const Column &c : columns)
        selected << quoteIdent(c.field);
    QString rows;
    int count = 0;
    const auto addRow = [&](Statement &st) {
        const qint64 id = st.columnInt(0);
        rows += QStringLiteral("<tr>");
        for (int c = 0; c < columns.size(); ++c) {
            const QString upper = columns[c].field.toUpper();
            QString value = tidyNumber(st.columnText(c + 1));
            QString cell;
            // The first column and the part number link to the operation sheet; an empty value
            // shows as "(none)" so the link stays clickable.
            if (c == 0 || upper == QLatin1String("P_PART_NUMBER"))
                cell = QStringLiteral("<a href=\"/op/%1\">%2</a>").arg(id).arg(htmlEscape(value.isEmpty() ? QStringLiteral("(none)") : value));
            else
                cell = cellHtml(upper, value,
                                QStringLiteral("/picture/op/%1/%2").arg(id).arg(urlPart(columns[c].field)));
            rows += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        }
        rows += QStringLiteral("</tr>\n");
    };
    const QString columnList = selected.join(QLatin1Char(','));
    // One row more than a page is fetched, only to turn on the Next link. With a page size of 50,
    // page 3 binds limit 51 and offset 100; the loop adds at most 50 rows, and count reaches 51
    // when the extra row exists.
    if (search.isEmpty() || searched.isEmpty()) {
        Statement st = plan_.prepareCached(
            QStringLiteral("select %1 from programs order by P_PART_NUMBER, P_OPERATION, P_ID limit ?1 offset ?2").arg(columnList));
        st.bind(1, pageSize_ + 1);
        st.bind(2, qint64(page - 1) * pageSize_);
        while (st.next() && ++count <= pageSize_)
            addRow(st);
    } else {
        // A substring of any searched column: scanned in memory, which SQLite
        // cannot do with an index.
        if (!searchRowsValid_)
            loadSearchRows(searched);
        // Needle and row texts are both case-folded, so "BOLT" matches "bolt".
        const QString needle = search.toCaseFolded();
        const qint64 skip = qint64(page - 1) * pageSize_;
        qint64 matched = 0;
        std::vector<qint64> ids;
        // Matches before the page are only counted, so page 2 of 50 skips the first 50; at most
        // pageSize_ + 1 ids are kept, the last only to signal a next page.
        for (const SearchRow &row : searchRows_) {
            if (!row.text.contains(needle))
                continue;
            if (matched++ < skip)
                continue;
            ids.push_back(row.id);
            if (int(ids.size()) > pageSize_)
                break;
        }
        count = int(ids.size());
        // The rows are then read one by one by id, in the order of searchRows_, which is the order
        // of the unsearched list.
        Statement st = plan_.prepareCached(QStringLiteral("select %1 from programs where P_ID=?").arg(columnList));
        for (int i = 0; i < count && i < pageSize_; ++i) {
            st.bind(1, ids[size_t(i)]);
            if (st.next())
                addRow(st);
            st.reset();
        }
    }
    QString head;
    for (const Column &c : columns)
        head += QStringLiteral("<th>%1</th>").arg(htmlEscape(c.title));
    QUrlQuery base;
    if (!search.isEmpty())
        base.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(search)));
    QString nav;
    if (page > 1)
        nav += QStringLiteral("<a id=\"prev\" href=\"%1\">Previous</a> ").arg(pageLink(base, page - 1));
    nav += QStringLiteral("<span>Page %1</span>").arg(page);
    if (count > pageSize_)
        nav += QStringLiteral(" <a id=\"next\" href=\"%1\">Next</a>").arg(pageLink(base, page + 1));
    // The search text goes back into the box escaped, since it sits inside a quoted value
    // attribute.
    const QString body =
        QStringLiteral("<header><h1>Operations</h1></header>"
                       "<form class=\"search\" method=\"get\" action=\"/\"><input type=\"search\" id=\"q\" name=\"q\" "
                       "value=\"%1\" maxlength=\"%2\" placeholder=\"Part number, operation, machine or description\">"
                       "<button type=\"submit\" id=\"search\">Search</button></form>"
                       "<div class=\"scroll\"><table id=\"operations\"><thead><tr>%3</tr></thead><tbody>%4</tbody>"
                       "</table></div>%5<nav class=\"pages\">%6</nav>")
            .arg(htmlEscape(search))
            .arg(MaxSearchLength)
            .arg(head, rows, count == 0 ? QStringLiteral("<p id=\"none\">No operation matches.</p>") : QString(), nav);
    WebReply r;
    r.body = pageFrame(QStringLiteral("Operations"), body).toUtf8();
    return r;
}

// Builds one text per operation from the searched fields, NULL read as empty, each case-folded and
// followed by U+001F, in the same order as the plain list.
void SheetSite::loadSearchRows(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << QStringLiteral("coalesce(%1,'')").arg(quoteIdent(f));
    Statement st = plan_.prepareFresh(QStringLiteral("select P_ID, %1 from programs order by P_PART_NUMBER, P_OPERATION, P_ID")
                                          .arg(quoted.join(QLatin1Char(','))));
    std::vector<SearchRow> rows;
    while (st.next()) {
        QString text;
        // A separator no search text holds keeps a match inside one column.
        for (int c = 1; c <= fields.size(); ++c)
            text += st.columnText(c).toCaseFolded() + QChar(0x1f);
        rows.push_back({st.columnInt(0), text});
    }
    searchRows_ = std::move(rows);
    searchRowsValid_ = true;
}

// Builds the sheet's inner HTML: heading fields from the grid1 layout, memo fields gathered below
// them, one section per item tab, then the routers. found is false, and the text empty, when no
// operation has this id. The same text is the page body, the /body fragment and the input of the
// stamp hash, so anything added here changes the stamp.
QString SheetSite::sheetBody(qint64 id, bool *found)
{
    const QList<Column> heading = layoutColumns(QStringLiteral("grid1"), QStringLiteral("programs"));
    const TableInfo &programInfo = tableInfo(QStringLiteral("programs"));
    Statement op = plan_.prepareCached(QStringLiteral("select * from programs where P_ID=?"));
    op.bind(1, id);
    if (!op.next()) {
        *found = false;
        return {};
    }
    *found = true;
    // A field the programs row lacks reads as empty.
    const auto text = [&op](const QString &field) {
        const int i = op.columnIndex(field);
        return i < 0 ? QString() : tidyNumber(op.columnText(i));
    };
    const QString title = QStringLiteral("%1 / %2").arg(text(QStringLiteral("P_PART_NUMBER")), text(QStringLiteral("P_OPERATION")));
    QString out = QStringLiteral("<header><h1 id=\"title\">%1</h1></header>").arg(htmlEscape(title));
    out += QStringLiteral("<dl class=\"heading\">");
    QString memos;
    for (const Column &c : heading) {
        const QString upper = c.field.toUpper();
        QString value = text(c.field);
        // A boolean shows "0" as False and any other non-empty value as True; empty stays empty.
        if (c.boolean && !value.isEmpty())
            value = value == QLatin1String("0") ? QStringLiteral("False") : QStringLiteral("True");
        const QString cell = cellHtml(upper, value, QStringLiteral("/picture/op/%1/%2").arg(id).arg(urlPart(c.field)));
        // Memo fields leave the heading grid for a section of their own, unless the name also
        // marks a picture or a link.
        if (upper.contains(QLatin1String("MEMO")) && !upper.contains(QLatin1String("PICTURE"))
            && !upper.contains(QLatin1String("HYPERLINK")))
            memos += QStringLiteral("<h3>%1</h3>%2").arg(htmlEscape(c.title), cell);
        else
            out += QStringLiteral("<div><dt>%1</dt><dd>%2</dd></div>").arg(htmlEscape(c.title), cell);
    }
    out += QStringLiteral("</dl>");
    if (!memos.isEmpty())
        out += QStringLiteral("<section class=\"memos\">%1</section>").arg(memos);
    // Resets the cached statement so it holds no read open while the item queries run.
    op.reset();
    Q_UNUSED(programInfo);

    for (int t = 0; t < tabs_.size(); ++t) {
        const ItemTab &tab = tabs_[t];
        QList<Column> columns;
        try {
            // layoutColumns already falls back on the table's fields; a tab whose table has no
            // columns, or does not exist, is left out of the sheet.
            columns = layoutColumns(tab.layout, tab.table);
        } catch (const DatabaseError &) {
        }
        if (columns.isEmpty())
            continue;
        // S_COUNTER is selected first: it keys the item row in picture addresses
        // /picture/TAB/S_COUNTER/FIELD, with TAB being t + 1 as picture() expects.
        QStringList selected{QStringLiteral("S_COUNTER")};
        for (const Column &c : columns)
            selected << quoteIdent(c.field);
        // Per column once, not per cell: the upper-case name and the picture address.
        QStringList uppers, pictureUrls;
        for (const Column &c : columns) {
            uppers << c.field.toUpper();
            pictureUrls << (uppers.last().contains(QLatin1String("PICTURE"))
                                ? QLatin1Char('/') + urlPart(c.field)
                                : QString());
        }
        Statement st = plan_.prepareCached(QStringLiteral("select %1 from %2 where S_ID=? order by S_ID, S_NUMBER")
                                               .arg(selected.join(QLatin1Char(',')), quoteIdent(tab.table)));
        st.bind(1, id);
        QString rows;
        int count = 0;
        while (st.next()) {
            ++count;
            const qint64 counter = st.columnInt(0);
            rows += QStringLiteral("<tr>");
            for (int c = 0; c < columns.size(); ++c) {
                QString value = tidyNumber(st.columnText(c + 1));
                if (columns[c].boolean && !value.isEmpty())
                    value = value == QLatin1String("0") ? QStringLiteral("False") : QStringLiteral("True");
                rows += QStringLiteral("<td>")
                    + cellHtml(uppers[c], value,
                               pictureUrls[c].isEmpty() || value.isEmpty()
                                   ? QString()
                                   : QStringLiteral("/picture/%1/%2").arg(t + 1).arg(counter) + pictureUrls[c])
                    + QStringLiteral("</td>");
            }
            rows += QStringLiteral("</tr>\n");
        }
        QString head;
        for (const Column &c : columns)
            head += QStringLiteral("<th>%1</th>").arg(htmlEscape(c.title));
        // The heading always shows the row count, "(0)" included; the table is written only when
        // rows exist.
        out += QStringLiteral("<section class=\"items\" id=\"tab%1\"><h2>%2 <small>(%3)</small></h2>")
                   .arg(t + 1)
                   .arg(htmlEscape(tab.caption))
                   .arg(count);
        if (count > 0)
            out += QStringLiteral("<div class=\"scroll\"><table><thead><tr>%1</tr></thead><tbody>%2</tbody></table></div>")
                       .arg(head, rows);
        out += QStringLiteral("</section>");
    }
    // Routers are part of the body, so a change to a router holding this operation changes the
    // stamp too.
    out += routersOf(id);
    return out;
}

// Lists each router holding the operation, with its operations in sequence. All routers are read
// and that statement reset before the second cached statement runs, so one is open at a time.
QString SheetSite::routersOf(qint64 id)
{
    Statement routers = plan_.prepareCached(QStringLiteral(
        "select distinct r.router_id, r.routernumber, r.partnumber from RouterOpLink l join routerheading r "
        "on r.router_id = l.Router_ID where l.P_ID=? order by r.partnumber, r.routernumber"));
    routers.bind(1, id);
    QList<std::tuple<qint64, QString, QString>> found;
    while (routers.next())
        found.append({routers.columnInt(0), routers.columnText(1), routers.columnText(2)});
    routers.reset();
    if (found.isEmpty())
        return {};
    QString out = QStringLiteral("<section class=\"routers\"><h2>Routers</h2>");
    Statement ops = plan_.prepareCached(QStringLiteral(
        "select p.P_ID, p.P_PART_NUMBER, p.P_OPERATION from RouterOpLink l join programs p on p.P_ID = l.P_ID "
        "where l.Router_ID=? order by l.SeqOrder"));
    for (const auto &[rid, number, part] : found) {
        out += QStringLiteral("<div class=\"router\"><h3><a class=\"router-link\" href=\"/router/%1\">Router %2</a> %3</h3><ol>")
                   .arg(rid)
                   .arg(htmlEscape(number), htmlEscape(part));
        ops.bind(1, rid);
        while (ops.next()) {
            const qint64 pid = ops.columnInt(0);
            const QString name = htmlEscape(ops.columnText(1) + QStringLiteral(" / ") + ops.columnText(2));
            // The operation itself is marked and not linked.
            out += pid == id ? QStringLiteral("<li class=\"this\">%1</li>").arg(name)
                             : QStringLiteral("<li><a href=\"/op/%1\">%2</a></li>").arg(pid).arg(name);
        }
        ops.reset();
        out += QStringLiteral("</ol></div>");
    }
    return out + QStringLiteral("</section>");
}

// Full pages come from pageCache_ when present; the /body fragment is always built fresh and never
// cached, since the script asks for it just when the content has moved on.
WebReply SheetSite::sheetPage(qint64 id, bool fragmentOnly)
{
    if (!fragmentOnly) {
        if (auto it = pageCache_.constFind(id); it != pageCache_.constEnd()) {
            WebReply r;
            r.body = *it;
            return r;
        }
    }
    bool found = false;
    const QString body = sheetBody(id, &found);
    if (!found)
        return errorReply(404, QStringLiteral("no operation %1").arg(id));
    WebReply r;
    if (fragmentOnly) {
        r.body = body.toUtf8();
        return r;
    }
    SheetStamp &stamp = stamps_[id];
    // The body bytes are hashed while being stored in r.body, which is overwritten with the whole
    // page below. A hash differing from the recorded stamp clears "changed at", so a page built
    // with new content shows that note only when stampReply() saw the change first.
    const QByteArray hash = QCryptographicHash::hash(r.body = body.toUtf8(), QCryptographicHash::Sha1).toHex();
    if (stamp.hash != hash) {
        stamp.hash = hash;
        stamp.changedAt = QDateTime();
    }
    // Records the version the stamp belongs to, so stampReply() need not rebuild the sheet until
    // another commit.
    stamp.dataVersion = seenVersion_;
    const QString page = QStringLiteral("<nav class=\"top\"><a href=\"/\">Operations</a> "
                                        "<a id=\"pdf\" href=\"/op/%1/report.pdf\">Report (PDF)</a> "
                                        "<span id=\"changed\">%2</span></nav>"
                                        "<main id=\"sheet\" data-id=\"%1\" data-stamp=\"%3\">%4</main>"
                                        "<script src=\"/sheet.js\"></script>")
                             .arg(id)
                             .arg(stamp.changedAt.isValid()
                                      ? QStringLiteral("changed at ") + stamp.changedAt.toString(QStringLiteral("HH:mm"))
                                      : QString(),
                                  QString::fromLatin1(hash), body);
    r.body = pageFrame(QStringLiteral("Operation sheet"), page).toUtf8();
    // The cache is emptied whole once it holds over 64 MiB; the check comes before inserting, so
    // the total can exceed that by one page.
    if (pageCacheBytes_ > 64 * 1024 * 1024) {
        pageCache_.clear();
        pageCacheBytes_ = 0;
    }
    pageCache_.insert(id, r.body);
    pageCacheBytes_ += r.body.size();
    return r;
}

// Answers the script's poll with {"stamp":HASH,"changed":"HH:mm"}. The sheet is built and hashed
// again only when it has no stamp yet or the databases' version moved; an operation gone meanwhile
// gives 404 and its stamp is forgotten.
WebReply SheetSite::stampReply(qint64 id)
{
    SheetStamp &stamp = stamps_[id];
    // The sheet is laid out again only when some connection committed since.
    if (stamp.hash.isEmpty() || stamp.dataVersion != seenVersion_) {
        bool found = false;
        const QByteArray hash =
            QCryptographicHash::hash(sheetBody(id, &found).toUtf8(), QCryptographicHash::Sha1).toHex();
        if (!found) {
            stamps_.remove(id);
            return errorReply(404, QStringLiteral("no operation %1").arg(id));
        }
        // A change counts only against an earlier hash: the first stamp of a sheet, after a
        // restart for one, sets no time.
        if (!stamp.hash.isEmpty() && stamp.hash != hash) {
            stamp.changedAt = QDateTime::currentDateTime();
            pageCache_.remove(id); // it says when the sheet changed
        }
        stamp.hash = hash;
        stamp.dataVersion = seenVersion_;
    }
    WebReply r;
    r.contentType = "application/json";
    r.addHeader("Cache-Control", "no-store");
    // Built by hand: the hash is hex and the time is digits and a colon, so neither needs JSON
    // escaping; no-store keeps every poll out of caches.
    r.body = "{\"stamp\":\"" + stamp.hash + "\",\"changed\":\""
        + (stamp.changedAt.isValid() ? stamp.changedAt.toString(QStringLiteral("HH:mm")).toLatin1() : QByteArray())
        + "\"}";
    return r;
}

// Heading fields come from the RouterGrid layout with picture fields left out, then the router's
// operations in SeqOrder, each linked to its sheet. The page is neither cached nor stamped.
WebReply SheetSite::routerPage(qint64 id)
{
    Statement head = plan_.prepareCached(QStringLiteral("select * from routerheading where router_id=?"));
    head.bind(1, id);
    if (!head.next())
        return errorReply(404, QStringLiteral("no router %1").arg(id));
    const QList<Column> columns = layoutColumns(QStringLiteral("RouterGrid"), QStringLiteral("routerheading"));
    QString fields;
    for (const Column &c : columns) {
        const int i = head.columnIndex(c.field);
        const QString value = i < 0 ? QString() : tidyNumber(head.columnText(i));
        const QString upper = c.field.toUpper();
        if (!upper.contains(QLatin1String("PICTURE")))
            fields += QStringLiteral("<div><dt>%1</dt><dd>%2</dd></div>").arg(htmlEscape(c.title), cellHtml(upper, value, {}));
    }
    const QString title = QStringLiteral("Router %1").arg(head.columnText(head.columnIndex(QStringLiteral("routernumber"))));
    head.reset();
    Statement ops = plan_.prepareCached(QStringLiteral(
        "select l.SeqOrder, p.P_ID, p.P_PART_NUMBER, p.P_OPERATION, p.T_MACHINE from RouterOpLink l join programs p "
        "on p.P_ID = l.P_ID where l.Router_ID=? order by l.SeqOrder"));
    ops.bind(1, id);
    QString rows;
    while (ops.next())
        rows += QStringLiteral("<tr><td>%1</td><td><a href=\"/op/%2\">%3</a></td><td>%4</td><td>%5</td></tr>")
                    .arg(htmlEscape(tidyNumber(ops.columnText(0))))
                    .arg(ops.columnInt(1))
                    .arg(htmlEscape(ops.columnText(2)), htmlEscape(ops.columnText(3)), htmlEscape(ops.columnText(4)));
    ops.reset();
    const QString body = QStringLiteral("<nav class=\"top\"><a href=\"/\">Operations</a></nav><header><h1 id=\"title\">%1</h1></header>"
                                        "<dl class=\"heading\">%2</dl><div class=\"scroll\"><table id=\"router-ops\"><thead><tr>"
                                        "<th>Seq.</th><th>Part number</th><th>Operation</th><th>Machine</th></tr></thead>"
                                        "<tbody>%3</tbody></table></div>")
                             .arg(htmlEscape(title), fields, rows);
    WebReply r;
    r.body = pageFrame(title, body).toUtf8();
    return r;
}

WebReply SheetSite::picture(const QStringList &parts, const QUrlQuery &query)
{
    // /picture/op/P_ID/FIELD or /picture/TAB/S_COUNTER/FIELD: the file name always
    // comes from the database, never from the address.
    if (parts.size() != 4)
        return errorReply(404, QStringLiteral("malformed picture address"));
    bool ok = false;
    const qint64 key = parts[2].toLongLong(&ok);
    if (!ok)
        return errorReply(404, QStringLiteral("malformed picture address"));
    QString table;
    QString keyColumn;
    if (parts[1] == QLatin1String("op")) {
        table = QStringLiteral("programs");
        keyColumn = QStringLiteral("P_ID");
    } else {
        const int tab = parts[1].toInt(&ok);
        if (!ok || tab < 1 || tab > tabs_.size())
            return errorReply(404, QStringLiteral("malformed picture address"));
        table = tabs_[tab - 1].table;
        keyColumn = QStringLiteral("S_COUNTER");
    }
    // The field from the address must contain PICTURE and equal a real column, ignoring case; only
    // that column name, in the table's spelling, is quoted into the statement, and the key is
    // bound.
    const QString field = parts[3];
    if (!field.toUpper().contains(QLatin1String("PICTURE")))
        return errorReply(404, QStringLiteral("not a picture field"));
    QString column;
    for (const QString &f : tableInfo(table).fields)
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            column = f;
    if (column.isEmpty())
        return errorReply(404, QStringLiteral("no picture field %1").arg(field));
    Statement st = plan_.prepareCached(
        QStringLiteral("select %1 from %2 where %3=?").arg(quoteIdent(column), quoteIdent(table), keyColumn));
    st.bind(1, key);
    if (!st.next())
        return errorReply(404, QStringLiteral("no row %1 in %2").arg(key).arg(table));
    const QString stored = st.columnText(0);
    st.reset();
    QString why;
    // The stored name passes the same checks as every served picture.
    const std::optional<QString> real = pictures_->resolve(stored, &why);
    if (!real)
        return errorReply(404, QStringLiteral("picture of %1 %2: %3").arg(table).arg(key).arg(why));
    const bool full = query.queryItemValue(QStringLiteral("full")) == QLatin1String("1");
    // The full picture and its thumbnail are cached apart under the real path; an entry is reused
    // only while the file's modification time and size are unchanged.
    const QString cacheKey = *real + (full ? QStringLiteral("#full") : QStringLiteral("#thumbnail"));
    const QFileInfo info(*real);
    auto cached = pictureCache_.constFind(cacheKey);
    if (cached == pictureCache_.constEnd() || cached->modified != info.lastModified() || cached->size != info.size()) {
        const std::optional<PictureData> data = loadPicture(*real, full ? 0 : ThumbnailSize, &why);
        if (!data)
            return errorReply(404, QStringLiteral("picture of %1 %2: %3").arg(table).arg(key).arg(why));
        // Above 32 MiB the picture cache is emptied whole before the new entry goes in.
        if (pictureCacheBytes_ > 32 * 1024 * 1024) {
            pictureCache_.clear();
            pictureCacheBytes_ = 0;
        }
        pictureCacheBytes_ += data->bytes.size();
        cached = pictureCache_.insert(cacheKey, {info.lastModified(), info.size(), *data});
    }
    WebReply r;
    r.contentType = cached->data.contentType;
    r.body = cached->data.bytes;
    // no-cache lets the browser keep a copy but makes it ask again before each reuse.
    r.addHeader("Cache-Control", "no-cache");
    return r;
}
