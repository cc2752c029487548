#pragma once
// Project options and the module categories of a project.
#include "platform/classes/Classes.h"

#include <QString>

#include <memory>

class TPicture;

// The five fixed categories, in the order of the project tree, of the file's category markers and of the
// "Переместить в" menu's Tags.
QV_ENUM(TModuleCategory, mcBasic, mcCatalogs, mcDocuments, mcAuxiliary, mcReports)

constexpr int ModuleCategoryCount = 5;

// The caption of a category's root node in the project tree.
QString ModuleCategoryCaption(TModuleCategory Category);

// The options of one project: the splash picture of the engine and the application title. Unnamed in the file.
class TProjOptions : public TComponent {
    QV_OBJECT(TProjOptions, TComponent)
public:
    explicit TProjOptions(TComponent *AOwner = nullptr);
    ~TProjOptions() override;

    // Owned and never nil; an empty picture is not written.
    TPicture *Picture() const { return FPicture.get(); }
    void SetPicture(TPicture *Value);
    const QString &Title() const { return FTitle; }
    void SetTitle(const QString &Value) { FTitle = Value; }

private:
    bool IsPictureStored() const;

    std::unique_ptr<TPicture> FPicture;
    QString FTitle;
};
