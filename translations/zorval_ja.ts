<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>MainWindow</name>
    <message>
        <source>CHECK LINKS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LANGUAGE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>              No Filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1
The environment was not changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot import bookmark file %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot use the link check results file %1: %2; every entry reads as not checked yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data file is named for this environment; nothing was read or written. Choose one with ENVIRONMENT SET.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 is not open; nothing was read or written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 now holds %2 slots instead of %3: another program has changed it; nothing was read or written. Use SET DATA to open it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 is open read-only; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 was removed or replaced by another program; nothing was written. Use SET DATA to open it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 is in use by another copy of FELDO ZORVAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 cannot be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create data file %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot use %1 as a data file: Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot set environment %1: no data file is named for it under HP DATA FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot delete %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot delete %1: it is the data file in use (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The names shown come from item entry file %1, but the current item entry file is now %2. Nothing was saved; choose DATA RELOAD first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The bookmark dialog has been closed; %1 was not taken as the bookmark file name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The import dialog has been closed; %1 was not taken as the file to import.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive %1 is not ready.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write bookmark file: no file name is given in BOOKMARK FILENAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 has no slot %2: it holds %3 slots; nothing is shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The entry has no address to open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPEN SITE does not open %1 addresses (%2); only http, https, ftp and file addresses are opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The address %1 names no site to open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The desktop could not open %1 in a browser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No entry is listed, so there is no site to open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data file is open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read data file %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read data file %1: Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 was removed or replaced by another program; nothing was read. Use SET DATA to open it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file %2: the file is shorter than when it was opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough memory to look for duplicates in %1 slots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read data file %1: it became shorter while it was read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A batch of slots must be whole slots; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No slots to write; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read data file %1; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slot %1 is no longer in data file %2 (it has %3 slots); nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slot %1 has been changed since %2 (by another program, or by another copy of FELDO ZORVAL); nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this program wrote it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it was undone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slot %1 is not a deleted entry; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot import: no file name is given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds binary data, not the text of a bookmark file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it declares the character set %1, which this program cannot read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its elements are nested more than %1 deep, which no bookmark file is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the HTML parser ran out of memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read data file %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is larger than %1 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. The results of this run are not remembered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no record write to undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no undone record write to redo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Making today&apos;s backup of the data file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the items of a list</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 entries</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 group of the same address: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 groups of the same address: %2</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Type the name of a bookmark file and press Enter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2): no bookmarks in this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n new</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already in the list</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with an address longer than 120 bytes</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not an address</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with characters Shift-JIS cannot hold</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with the name cut to 120 bytes</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries (%1): %2. %3 will be written.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The list has changed since the preview was read; it is read again. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No entry was written: none is chosen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n entries of %1 were written.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This contacts every site in the list (%n addresses). Go on?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Skip the %n entries checked in the last %1 days</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checking %n addresses of %1</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %1 of %n addresses.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n addresses checked.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>an outcome of the link check and its count</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In the list: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes in code page 932: only the first %2 are stored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be stored and is written as ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <comment>the characters that cannot be stored</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <comment>the characters that cannot be stored</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 cannot be stored and are written as ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FELDO ZORVAL speaks %1 from its next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save the settings in %1; the choice is not kept</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
