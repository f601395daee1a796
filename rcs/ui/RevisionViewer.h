// "RevisionViewer": the "Revisions" tab of a file link bound to a revision archive, or of an
// archive of the archive tree. Above, the archive's revisions in the order rlog lists them
// (number, date, author, state, locker, labels, branches and log message); below, in a
// read-only text view, the text of the selected revision, or, from the table's popup menu,
// the work file with that revision's differences drawn in as the file viewer's comparison
// draws them. A file without a readable archive is not taken: the tab is not shown.
#pragma once

#include "rcs/ArchiveSets.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/ObjectTableViewer.h"

#include "platform/runtime/CodeObject.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/model/Events.h"

namespace olv::rcs {

class SourceFile;

// One row of the table: a revision and what the archive says of it beyond the delta itself.
class RevisionRow : public Extends<RevisionRow, Object> {
public:
    static constexpr const char* s_className = "RevisionRow";
    RevisionRow() = default;
    RevisionRow(Ref<Delta> delta, String labels) : m_delta(std::move(delta)), m_labels(std::move(labels)) {}

    String toString() const override;
    Delta* getDelta() const { return m_delta.get(); }
    // The symbolic names bound to exactly this revision, newest first, ", " between them.
    const String& getLabels() const { return m_labels; }
    // The numbers of the branches that sprout from this revision, as rlog gives them.
    String getBranches() const;
    // The cells: revision, date, author, state, locked by, labels, branches, log.
    Ref<VectorObject> getCells() const;

private:
    Ref<Delta> m_delta;
    String m_labels;
};

class RevisionViewer : public Extends<RevisionViewer, CodeObject, app::IObjectViewer, ui::ActionListener> {
public:
    static constexpr const char* s_className = "RevisionViewer";
    static constexpr bool s_persistable = false;
    // The table's popup commands: the selected revision's text, and its differences from the
    // work file.
    static constexpr int kCmdShowText = 1806, kCmdShowDifferences = 57861;

    RevisionViewer();
    ~RevisionViewer() override;

    // The splitter answers every interface the viewer does not (Component above all).
    Object* getAggregateObject() const { return m_splitter.get(); }

    // IObjectViewer. A SourceFile bound to an archive, or a FileArchive, whose archive can be
    // read; anything else leaves the viewer empty and getObject none.
    Object* getObject() override { return m_file.get(); }
    void setObject(Object* object) override;
    app::ObjectActions* getObjectActions() override { return m_objectActions; }
    void setObjectActions(app::ObjectActions* actions) override;
    void setStoredObject(Object*) override {}
    void showLocation(Object*) override {}

    // The rows, in rlog's order.
    int getRevisionCount() const;
    RevisionRow* getRow(int row) const;
    // Shows the text of the revision of that row (from 0); false, with the reason in the
    // text view, when it cannot be read.
    bool showRevisionText(int row);
    // Shows the work file with the differences of the revision of that row; false when the
    // file has no work file, or the two cannot be compared (the reason in the text view).
    bool showDifferences(int row);
    // The row whose revision the text view shows, -1 for none.
    int getShownRow() const { return m_shownRow; }
    bool isShowingDifferences() const { return m_differences; }

    ui::TextFileViewer* getTextView() const { return m_text.get(); }
    app::ObjectTableViewer* getTable() const;

    // The popup menu's commands.
    void actionPerformed(ui::ActionEvent& event) override;
    // What the table reports.
    void rowSelected();
    void showPopupMenu();

private:
    class Table;
    void clear();
    void showMessage(const String& text);
    FileArchive* archive() const;
    // Empties the text view for a new showing of that row.
    void startShowing(int row, bool differences);
    // The revision's text as a check-out writes it; throws when it cannot be read.
    Ref<InputStream> revisionText(const String& number) const;

    Ref<Object> m_splitter;
    Ref<Table> m_table;
    Ref<ui::TextFileViewer> m_text;
    Ref<workspace::DataFile> m_file;
    Ref<DeltaArchive> m_read;
    Ref<VectorObject> m_rows;
    app::ObjectActions* m_objectActions = nullptr; // not held: it outlives its viewers
    int m_shownRow = -1;
    bool m_differences = false;
};

// Registers the classes; with a config, also enters the viewer for SourceFile and FileArchive,
// the classes whose viewer the file view shows as "Revisions".
void registerRevisionViewer(ui::IDocViewerRegistryConfig* config);

} // namespace olv::rcs

extern template class olv::ClassRecord<olv::rcs::RevisionRow>;
extern template class olv::ClassRecord<olv::rcs::RevisionViewer>;
