#pragma once
// The card list's rows: the card names of the index, shown without copying.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>

namespace quillmarch {

class TDatabaseListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The names to list; the list must outlive the model or be replaced first.
    void SetNames(const QList<QByteArray> *names);
    // A search's result, held by the model. No result leaves the rows there
    // were, blank.
    void SetFound(QList<QByteArray> names);
    // The text of a row ("" for a blank one).
    QString Name(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const QList<QByteArray> *names_ = nullptr;
    QList<QByteArray> found_;
    int blankRows_ = 0;
};

} // namespace quillmarch
