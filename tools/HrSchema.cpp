/*
 * Sets up the HR tables through DatabaseAdmin and writes their rows over a separate SYSDBA
 * connection. createHrSchema runs only create and grant statements, so it expects a database that
 * lacks these tables. HrInserts needs the tables to exist. Before each ExecSQL it fills the named
 * parameters of one of its three statements, NULL-ing any nullopt value.
 */
#include "HrSchema.h"

#include "DatabaseAdmin.h"
#include "SiteSql.h"
#include "core/Stream.h"

namespace dwindle::tools {

void createHrSchema(DatabaseAdmin& admin, const std::string& imageTypeColumn, bool uniqueImageIds,
                    const std::string& nameCharset)
{
    // An empty charset leaves plain varchar(40); "UTF8" gives "varchar(40) character set UTF8".
    const std::string nameColumn = nameCharset.empty() ? "varchar(40)" : "varchar(40) character set " + nameCharset;
    admin.execute("create table employees (employeeid integer not null primary key)");
    admin.execute("create table persons (employeeid integer not null, firstname " + nameColumn + ", lastname " +
                  nameColumn + ", imageid integer)");
    admin.execute(std::string("create table images (imageid integer not null") +
                  (uniqueImageIds ? " primary key" : "") + ", image blob sub_type 0, imagetype " + imageTypeColumn +
                  ")");
    // Without the primary key, imageid has no index of its own, so a separate one is created.
    if (!uniqueImageIds)
        admin.execute("create index images_imageid on images (imageid)");
    admin.execute("create index persons_name on persons (lastname, firstname)");
    // The rights a site gives, from the site's own file.
    for (const std::string& grant : grantStatements(siteCreateSqlFile()))
        admin.execute(grant);
}

HrInserts::HrInserts(const std::string& connectionString)
{
    db.SetDatabaseName(connectionString);
    // The parameters are set before SetConnected(true), which attaches with them.
    db.SetParams({"user_name=SYSDBA", "password=" + readSysdbaPassword()});
    db.SetConnected(true);
}

void HrInserts::insertEmployee(std::int32_t employeeId)
{
    addEmployee.ParamByName("EMPLOYEEID").SetAsInteger(employeeId);
    addEmployee.ExecSQL();
}

void HrInserts::insertPerson(std::int32_t employeeId, const std::string& firstName, const std::string& lastName,
                             std::optional<std::int32_t> imageId)
{
    addPerson.ParamByName("EMPLOYEEID").SetAsInteger(employeeId);
    addPerson.ParamByName("FIRSTNAME").SetAsString(firstName);
    addPerson.ParamByName("LASTNAME").SetAsString(lastName);
    if (imageId)
        addPerson.ParamByName("IMAGEID").SetAsInteger(*imageId);
    else
        addPerson.ParamByName("IMAGEID").Clear();
    addPerson.ExecSQL();
}

void HrInserts::insertImage(std::int32_t imageId, const std::optional<Bytes>& image,
                            const std::optional<std::string>& imageType)
{
    addImage.ParamByName("IMAGEID").SetAsInteger(imageId);
    if (image) {
        TMemoryStream stream;
        // An empty vector skips WriteBuffer and loads an empty stream; only nullopt makes the
        // column NULL.
        if (!image->empty())
            stream.WriteBuffer(image->data(), image->size());
        addImage.ParamByName("IMAGE").LoadFromStream(stream);
    } else {
        addImage.ParamByName("IMAGE").Clear();
    }
    if (imageType)
        addImage.ParamByName("IMAGETYPE").SetAsString(*imageType);
    else
        addImage.ParamByName("IMAGETYPE").Clear();
    addImage.ExecSQL();
}

} // namespace dwindle::tools
