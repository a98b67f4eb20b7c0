-- Dwindle's database user and the least rights its run needs.
--
-- Run as SYSDBA, once for every HR database that Dwindle works on, with the
-- database named as Dwindle's settings name it (SERVER:PATH):
--
--   isql-fb -q -user SYSDBA -password "$PW" -i /usr/share/dwindle/photokeeper-create.sql 127.0.0.1:/var/lib/firebird/3.0/data/hr.fdb
--
-- The user belongs to the whole server, the rights to this one database.
-- CREATE OR ALTER makes the file safe to run again and on a second database
-- of the same server: an existing PHOTOKEEPER keeps its state (ACTIVE or
-- INACTIVE) and gets the program's fixed password again.
--
-- Dwindle connects as PHOTOKEEPER with the password kd370, both fixed in the
-- program, and sends no role: the rights go to the user itself. It reads
-- EMPLOYEES, PERSONS and IMAGES, and changes IMAGES.IMAGE alone.
-- photokeeper-drop.sql takes all of this away again.

CREATE OR ALTER USER PHOTOKEEPER PASSWORD 'kd370';
COMMIT;

GRANT SELECT ON EMPLOYEES TO USER PHOTOKEEPER;
GRANT SELECT ON PERSONS TO USER PHOTOKEEPER;
GRANT SELECT ON IMAGES TO USER PHOTOKEEPER;
GRANT UPDATE (IMAGE) ON IMAGES TO USER PHOTOKEEPER;
COMMIT;
