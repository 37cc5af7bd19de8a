#pragma once
#include <QString>
#include <array>

class DBGrid;
class Dataset;
class TDataModule1;

// The seven item tabs, left to right: Process, Control, Setup, Op. Detail, Tools,
// Fixtures, Gages (tab numbers 1 .. 7). A tab is recognised by its caption: the
// caption is compared with the tab names the settings window holds.
namespace ItemTabs {

inline constexpr int Count = 7;
using Names = std::array<QString, Count>;

// Number (1 .. 7) of the tab whose name equals caption exactly; the highest such
// number when several tabs share the name; 0 when none matches.
int matchingTab(const QString &caption, const Names &names);
// The caption names a tab whose sort field is S_NUMBER (letter case ignored).
bool sortsByNumber(const QString &caption, const Names &names, const Names &sorts);

// The item dataset and the library dataset of tab 1 .. 7 (nullptr out of range).
Dataset *itemDataset(TDataModule1 &dm, int tab);
Dataset *libraryQuery(TDataModule1 &dm, int tab);

// The settings window's tab name and sort fields as they read now (empty without
// the settings window).
Names currentNames();
Names currentSorts();

} // namespace ItemTabs

// Look-ups over the main window's active tab. They read the settings window's tab
// name fields every time, so a name typed there counts at once.
QString ActiveTabCaption();
// nullptr / "" when no tab name matches the active caption.
DBGrid *ActiveItemGrid();
// The dataset ActiveItemGrid shows; nullptr when there is none.
Dataset *ActiveItemDataset();
QString ActiveItemTableName();
Dataset *ActiveLibraryQuery();
bool ActiveTabSortsByNumber();
