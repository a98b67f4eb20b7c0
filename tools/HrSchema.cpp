#include "HrSchema.h"

#include "DatabaseAdmin.h"
#include "PictureStore.h"

namespace dwindle::tools {

void createHrSchema(DatabaseAdmin& admin, const std::string& imageTypeColumn, bool uniqueImageIds,
                    const std::string& nameCharset)
{
    const std::string nameColumn = nameCharset.empty() ? "varchar(40)" : "varchar(40) character set " + nameCharset;
    admin.execute("create table employees (employeeid integer not null primary key)");
    admin.execute("create table persons (employeeid integer not null, firstname " + nameColumn + ", lastname " +
                  nameColumn + ", imageid integer)");
    admin.execute(std::string("create table images (imageid integer not null") +
                  (uniqueImageIds ? " primary key" : "") + ", image blob sub_type 0, imagetype " + imageTypeColumn +
                  ")");
    if (!uniqueImageIds)
        admin.execute("create index images_imageid on images (imageid)");
    admin.execute("create index persons_name on persons (lastname, firstname)");
    const std::string user = kUserName;
    admin.execute("grant select on employees to " + user);
    admin.execute("grant select on persons to " + user);
    admin.execute("grant select, update on images to " + user);
}

HrInserts::HrInserts(const std::string& connectionString)
{
    db.SetDatabaseName(connectionString);
    db.SetParams({"user_name=SYSDBA", "password=" + readSysdbaPassword()});
    db.SetConnected(true);
}

} // namespace dwindle::tools
