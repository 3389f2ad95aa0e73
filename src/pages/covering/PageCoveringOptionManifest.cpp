// What the manifest says about the output images of the last Refresh.
#include "pages/covering/PageCoveringOption.h"

Manifest::Document PAGE_COVERING_OPTION::ExportManifest(const QString& i_Prefix) const
{
    Manifest::Document document = m_RefreshPlan.manifest;
    for (Manifest::Entry& entry : document.files)
        entry.fileName = Covering::OutputFileName(i_Prefix, entry.column, entry.row);
    return document;
}
