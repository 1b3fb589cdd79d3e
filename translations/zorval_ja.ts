<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>BackupProgress</name>
    <message>
        <source>BACKUP</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BookMarkF</name>
    <message>
        <source>BOOKMARK(NETSCAPE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BOOKMARK FILENAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GENERATE BOOKMARK FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE MENU OPEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTF-8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LEAVE OUT DELETED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GROUP BY CATEGORY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write the file in UTF-8, for tools that read only UTF-8; off: Shift_JIS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted entries give no line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One folder per category, named after it; entries without a category at the top</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DelForm</name>
    <message>
        <source>DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to DELETE ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE OK!.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EnvCont</name>
    <message>
        <source>Environment File Control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENVIRONMENT </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ITEM ENTRY FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HP DATA FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SET DATA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RELOAD DATA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileAccess</name>
    <message>
        <source>FILE ACCESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLDER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE SELECT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLDER SELECT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE TYPE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DRIVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileEntry</name>
    <message>
        <source>OPEN FILE ENTRY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATA FILE ENTRY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENTRY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FindWindow</name>
    <message>
        <source>Only entries with this category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only entries without this category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Any entry; click for only entries with this category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FIND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>text in the address, the name or the comment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HP NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COMMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HIRAGANA = KATAKANA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETED ENTRIES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LINK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ANY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DUPLICATES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHOW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPEN SITE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CHECK LINKS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use the new address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RESTORE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CATEGORIES</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImportDialog</name>
    <message>
        <source>WHAT HAPPENS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HP NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLDER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IMPORT BOOKMARK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BOOKMARK FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE MENU OPEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALSO ENTRIES ALREADY IN THE LIST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CUT ADDRESSES LONGER THAN 120 BYTES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WRITE &quot;?&quot; FOR WHAT SHIFT-JIS CANNOT HOLD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLDER PATH INTO COMMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLDER OR TAG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CATEGORY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spaces are kept here; MAKE BOOKMARK leaves them out of addresses and names.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IMPORT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(NONE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOLDER %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TAG %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemEditor</name>
    <message>
        <source>ITEM CHANGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENVIRONMENT NUMBER :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATA SAVE NAME :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ITEM GROUP TITLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ITEM CHANGE VALUE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATA SAVE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATA RELOAD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENVIRONMENT NUMBER :  %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DATA SAVE NAME :  %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkCheckWindow</name>
    <message>
        <source>CHECK LINKS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP</source>
        <translation type="unfinished"></translation>
    </message>
</context>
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
    <message>
        <source>ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HP NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COMMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ITEM GROUP TITLE </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>APPEND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIEW NEXT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIEW BACK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE OPEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILE DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECORD APPEND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECORD DELETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECORD UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECORD UNDO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RECORD REDO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IMPORT BOOKMARK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VIEW(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FIND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OPEN SITE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOOLS(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENVIRONMENT SET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ITEM CHANGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAKE BOOKMARK </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>MESSAGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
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
    <message>
        <source>NEW</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALREADY IN THE LIST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALREADY EARLIER IN THIS FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDRESS LONGER THAN 120 BYTES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NO ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JAVASCRIPT, NOT AN ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, CUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, CHARACTERS SHIFT-JIS CANNOT HOLD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, NAME CUT TO 120 BYTES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: WRITTEN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>: SKIPPED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ENV%1 FILE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MOVED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UNREACHABLE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NOT CHECKED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>connection closed before an answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS failure: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>timed out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no network: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an http or https address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a valid address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: is not checked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no host name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>timed out after %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>redirect without a valid Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>more than %1 redirects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (permanent) to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (temporary) to %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SLOT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HP NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COMMENT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CATEGORIES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LINK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Opening</name>
    <message>
        <source>START</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StoreText</name>
    <message>
        <source>Cannot back up %1 to %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot remove the old backup %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file could not be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is not open for writing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data file is open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file &quot;%2&quot;: the file ends before it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An entry line is too long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write bookmark file &quot;%1&quot;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write bookmark file: no file name is given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds more than %1 slots, the most FELDO ZORVAL can number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data file is named for this environment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open data file %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 cannot be written: %2; it is open read-only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another copy of FELDO ZORVAL uses it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read data file %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file %2: it has %3 slots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data file is open; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 is open read-only because %2; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data file %1 was removed or replaced by another program; nothing was written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write data file %1: %2; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write slot %1 of data file %2: %3 bytes are not a slot; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write data file %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write slot %1 of data file %2: FELDO ZORVAL numbers at most %3 slots; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write slot %1 of data file %2: it has %3 slots; nothing was written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; slot %1 may hold part of the new record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no slots to write</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FELDO ZORVAL numbers at most %1 slots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write data file %1: %2; the file could not be put back as it was</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>environment file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No item entry file is named for this environment</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>item entry file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the journal %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the journal %1: Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The journal %1 ends in %2 bytes that are not whole records (a write cut short or a damaged file); they were dropped. RECORD UNDO reaches back to the records before them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No journal is open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write the journal %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot cut back the journal %1: %2; it stays as long as it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; records cannot be written until it can be</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. Today&apos;s backup was not made; the record is written all the same, and this is not told again today.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No data file is open for writing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write %1 &quot;%2&quot;: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file name is given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read %1 &quot;%2&quot;: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line %1 of %2 &quot;%3&quot; is too long: only its first %4 bytes were read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, and the same for %1 more lines</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
