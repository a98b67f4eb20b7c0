#pragma once
// The HR schema that the program works on, as the test databases, the demo and
// the benchmarks create it, and the SYSDBA statements that add its rows. For
// those tools only; the program itself never links this.

#include "core/Bytes.h"
#include "db/IBDatabase.h"
#include "db/IBQuery.h"
#include "db/IBTransaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dwindle::tools {

class DatabaseAdmin;

// Creates employees, persons and images in the attached database and gives
// photokeeper the rights that the site's SQL file grants (SiteSql.h): SELECT
// on the three tables and UPDATE of images.image. imageTypeColumn is the SQL type of images.imagetype;
// with uniqueImageIds false, several pictures may share one id. nameCharset is
// the character set of persons.firstname and persons.lastname as SQL names it
// ("UTF8", "WIN1252", "NONE", ...); empty: the database's default (NONE).
void createHrSchema(DatabaseAdmin& admin, const std::string& imageTypeColumn, bool uniqueImageIds = true,
                    const std::string& nameCharset = {});

// One SYSDBA connection with the three insert statements, prepared once.
// Members are released in reverse: statements, transaction, connection.
struct HrInserts {
    explicit HrInserts(const std::string& connectionString);

    // One row each, in the open transaction (started when needed). A missing
    // (nullopt) value is stored as NULL; names as the bytes given.
    void insertEmployee(std::int32_t employeeId);
    void insertPerson(std::int32_t employeeId, const std::string& firstName, const std::string& lastName,
                      std::optional<std::int32_t> imageId);
    void insertImage(std::int32_t imageId, const std::optional<Bytes>& image,
                     const std::optional<std::string>& imageType);

    TIBDatabase db{"dbHrWriter"};
    TIBTransaction tr{db, "trHrWriter"};
    TIBQuery addEmployee{"qryAddEmployee", db, {"insert into employees (employeeid) values (:EMPLOYEEID)"}};
    TIBQuery addPerson{"qryAddPerson",
                       db,
                       {"insert into persons (employeeid, firstname, lastname, imageid)",
                        "values (:EMPLOYEEID, :FIRSTNAME, :LASTNAME, :IMAGEID)"}};
    TIBQuery addImage{
        "qryAddImage", db, {"insert into images (imageid, image, imagetype) values (:IMAGEID, :IMAGE, :IMAGETYPE)"}};
};

} // namespace dwindle::tools
