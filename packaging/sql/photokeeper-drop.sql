-- Takes Dwindle's database user away: every right it holds in this database,
-- then the user itself (from the whole server).
--
-- Run as SYSDBA on every database where photokeeper-create.sql was run, the
-- last one last:
--
--   isql-fb -q -user SYSDBA -password "$PW" -i /usr/share/dwindle/photokeeper-drop.sql 127.0.0.1:/var/lib/firebird/3.0/data/hr.fdb
--
-- On a database run after the user is gone, the REVOKE still takes the rights
-- away and DROP USER answers "record not found for user: PHOTOKEEPER": then
-- nothing of the user is left.

REVOKE ALL ON ALL FROM USER PHOTOKEEPER;
COMMIT;

DROP USER PHOTOKEEPER;
COMMIT;
