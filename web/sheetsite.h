#pragma once
#include "data/connection.h"
#include "web/picturefiles.h"
#include "web/webreply.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QUrlQuery>
#include <memory>

// The pages of the web viewer over one workspace, opened read-only: the operation
// list, an operation's sheet, a router, pictures and the sheet's change stamp. Every
// text of the database goes through htmlEscape; no page writes.
class SheetSite {
public:
    struct Options {
        QString workspace;          // folder of tarnel.ini
        QStringList pictureFolders; // served from besides the database folder
        int pageSize = 50;
    };
    // Throws VerodanError when the workspace cannot be opened.
    explicit SheetSite(const Options &options);
    ~SheetSite();

    // path is the decoded URL path, query its query.
    WebReply get(const QString &path, const QUrlQuery &query);

    // The folder of the database files; the report folder.
    const QString &databaseFolder() const { return dbFolder_; }
    const QString &reportFolder() const { return reportFolder_; }
    SqlConnection &plan() { return plan_; }

    // One of the seven item lists: its caption, table and layout table.
    struct ItemTab {
        QString caption;
        QString table;
        QString layout;
    };
    const QList<ItemTab> &tabs() const { return tabs_; }

private:
    struct Column {
        QString field; // as the table spells it
        QString title;
        bool boolean = false;
    };
    struct TableInfo {
        QStringList fields;
        QHash<QString, bool> booleans; // upper-case name -> declared boolean
    };
    struct SheetStamp {
        quint64 dataVersion = 0;
        QByteArray hash;
        QDateTime changedAt;
    };

    WebReply listPage(const QUrlQuery &query);
    WebReply sheetPage(qint64 id, bool fragmentOnly);
    WebReply stampReply(qint64 id);
    WebReply routerPage(qint64 id);
    WebReply picture(const QStringList &parts, const QUrlQuery &query);
    WebReply reportPdf(qint64 id);

    QString sheetBody(qint64 id, bool *found);
    QString routersOf(qint64 id);
    QString cellHtml(const QString &upperField, const QString &value, const QString &pictureUrl) const;
    const TableInfo &tableInfo(const QString &table);
    QList<Column> layoutColumns(const QString &layoutTable, const QString &dataTable);
    quint64 dataVersion();
    void refreshIfChanged();

    SqlConnection plan_{QStringLiteral("web-plan")};
    SqlConnection settings_{QStringLiteral("web-settings")};
    QString workspace_;
    QString dbFolder_;
    QString reportFolder_;
    QString defaultReport_;
    QList<ItemTab> tabs_;
    std::unique_ptr<PictureFiles> pictures_;
    int pageSize_ = 50;
    quint64 seenVersion_ = 0;
    QHash<QString, TableInfo> tableCache_;
    QHash<QString, QList<Column>> layoutCache_;
    QHash<qint64, SheetStamp> stamps_;
    // Whole sheet pages as last sent, valid until some connection commits: many
    // terminals show the same few sheets.
    QHash<qint64, QByteArray> pageCache_;
    qint64 pageCacheBytes_ = 0;
    // The searched columns of every operation, lower-cased, read again after a commit.
    struct SearchRow {
        qint64 id;
        QString text;
    };
    std::vector<SearchRow> searchRows_;
    // Pictures as sent, by real path and size asked for, while the file is unchanged.
    struct CachedPicture {
        QDateTime modified;
        qint64 size = 0;
        PictureData data;
    };
    QHash<QString, CachedPicture> pictureCache_;
    qint64 pictureCacheBytes_ = 0;
    bool searchRowsValid_ = false;
    void loadSearchRows(const QStringList &fields);
};
