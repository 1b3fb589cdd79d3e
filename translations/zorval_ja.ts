<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AppContext</name>
    <message>
        <source>%1 was replaced by another program and has been read again: REC:%2</source>
        <translation>%1 は別のプログラムによって置き換えられたため、読み込み直しました：REC:%2</translation>
    </message>
    <message>
        <source>MERGE FILE</source>
        <translation>ファイルのマージ</translation>
    </message>
</context>
<context>
    <name>BackupProgress</name>
    <message>
        <source>BACKUP</source>
        <translation>バックアップ</translation>
    </message>
    <message>
        <source>Backup progress</source>
        <translation>バックアップの進み具合</translation>
    </message>
</context>
<context>
    <name>BookMarkF</name>
    <message>
        <source>BOOKMARK(NETSCAPE)</source>
        <translation>ブックマーク（NETSCAPE）</translation>
    </message>
    <message>
        <source>BOOKMARK FILENAME</source>
        <translation>ブックマークファイル名</translation>
    </message>
    <message>
        <source>GENERATE BOOKMARK FILE</source>
        <translation>ブックマークファイルを作成</translation>
    </message>
    <message>
        <source>FILE MENU OPEN</source>
        <translation>ファイルを選ぶ</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Write the file in UTF-8, for tools that read only UTF-8; off: Shift_JIS</source>
        <translation>UTF-8 しか読めないツールのために UTF-8 で書き出します。オフのときは Shift_JIS です</translation>
    </message>
    <message>
        <source>Deleted entries give no line</source>
        <translation>削除済みのエントリは書き出しません</translation>
    </message>
    <message>
        <source>One folder per category, named after it; entries without a category at the top</source>
        <translation>カテゴリごとにその名前のフォルダを作ります。カテゴリのないエントリは先頭に置きます</translation>
    </message>
    <message>
        <source>&amp;UTF-8</source>
        <translation>&amp;UTF-8</translation>
    </message>
    <message>
        <source>&amp;LEAVE OUT DELETED</source>
        <translation>削除済みを除く(&amp;L)</translation>
    </message>
    <message>
        <source>&amp;GROUP BY CATEGORY</source>
        <translation>カテゴリ別のフォルダに分ける(&amp;G)</translation>
    </message>
</context>
<context>
    <name>CliText</name>
    <message>
        <source>%1 is no command</source>
        <translation>%1 というコマンドはありません</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 には値が必要です</translation>
    </message>
    <message>
        <source>%1 is no option of %2</source>
        <translation>%1 は %2 のオプションではありません</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>コマンドが指定されていません</translation>
    </message>
    <message numerus="yes">
        <source>%1 takes %n word(s) after it</source>
        <translation>
            <numerusform>%1 のあとには %n 個の語を指定します</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 is given more than once</source>
        <translation>%1 が複数回指定されています</translation>
    </message>
    <message>
        <source>Cannot work in the folder %1: it is not a folder that can be entered</source>
        <translation>フォルダ %1 で作業できません。入れるフォルダではありません</translation>
    </message>
    <message>
        <source>--lang %1 names no language of the program (en, ja)</source>
        <translation>--lang %1 はこのプログラムの言語ではありません（en、ja）</translation>
    </message>
    <message>
        <source>--format takes tsv or json, not %1</source>
        <translation>--format には tsv か json を指定します（%1 は指定できません）</translation>
    </message>
    <message>
        <source>--env takes an environment from 1 to 8</source>
        <translation>--env には 1 から 8 の環境を指定します</translation>
    </message>
    <message>
        <source>Data file %1 does not exist</source>
        <translation>データファイル %1 はありません</translation>
    </message>
    <message>
        <source>Data file %1 is not a regular file</source>
        <translation>データファイル %1 は通常のファイルではありません</translation>
    </message>
    <message>
        <source>%1 names more than one category; give its number</source>
        <translation>%1 という名前のカテゴリが複数あります。番号で指定してください</translation>
    </message>
    <message>
        <source>%1 names no category of %2</source>
        <translation>%2 に %1 というカテゴリはありません</translation>
    </message>
    <message>
        <source>--field takes address, name or comment, not %1</source>
        <translation>--field には address、name、comment のいずれかを指定します（%1 は指定できません）</translation>
    </message>
    <message>
        <source>SLOT is a slot number from 1</source>
        <translation>SLOT には 1 以上のスロット番号を指定します</translation>
    </message>
    <message>
        <source>Slot %1 holds a deleted entry (--deleted shows it)</source>
        <translation>スロット %1 は削除されたエントリです（--deleted で表示します）</translation>
    </message>
    <message>
        <source>Data file %1 is in use by FELDO ZORVAL, which took the write but did not answer (%2); see the program for whether it was made</source>
        <translation>データファイル %1 は FELDO ZORVAL が使用中です。書き込みを渡しましたが応答がありません（%2）。書き込まれたかどうかはプログラムで確かめてください</translation>
    </message>
    <message>
        <source>Data file %1 is in use by another copy of FELDO ZORVAL, and the write could not be handed to it (%2); nothing was written</source>
        <translation>データファイル %1 は別に起動している FELDO ZORVAL が使用中で、書き込みを渡せませんでした（%2）。何も書き込んでいません</translation>
    </message>
    <message numerus="yes">
        <source>CHECK LINKS would contact %n site(s); give --yes to agree</source>
        <translation>
            <numerusform>リンクチェックは %n 件のサイトに接続します。同意するには --yes を指定してください</numerusform>
        </translation>
    </message>
    <message>
        <source>Data file %1 is in use by FELDO ZORVAL; check its links there with CHECK LINKS</source>
        <translation>データファイル %1 は FELDO ZORVAL が使用中です。リンクはプログラムの「リンクチェック」で確かめてください</translation>
    </message>
    <message>
        <source>Standard output cannot be written: %1</source>
        <translation>標準出力に書き出せません: %1</translation>
    </message>
    <message>
        <source>Data file %1 cannot be read: %2</source>
        <translation>データファイル %1 を読み込めません: %2</translation>
    </message>
    <message>
        <source>Data file %1 has no slot %2</source>
        <translation>データファイル %1 にスロット %2 はありません</translation>
    </message>
    <message>
        <source>Data file %1 has no slot %2 any more: it became shorter while it was read</source>
        <translation>データファイル %1 にスロット %2 がなくなりました。読み込み中にファイルが短くなりました</translation>
    </message>
    <message>
        <source>Usage: zorval-cli [--dir DIR] [--env K] COMMAND ...
  find QUERY [--field address|name|comment]... [--category NAME[=yes|no]]...
       [--deleted] [--no-kana] [--format tsv|json]
  show SLOT [--deleted] [--format tsv|json]
  duplicates [--format tsv|json]
  export FILE [--utf8] [--grouped] [--skip-deleted]
  import FILE [--dry-run]
  add URL [--name TEXT] [--comment TEXT] [--category NAME]...
  undo
  merge FILE [--keep-both]
  check-links [--only-unchecked] [--yes] [--format tsv|json]
Exit status: 0 done, 1 nothing found, 2 usage, 3 a file problem.
</source>
        <translation>使い方: zorval-cli [--dir DIR] [--env K] COMMAND ...
  find QUERY [--field address|name|comment]... [--category NAME[=yes|no]]...
       [--deleted] [--no-kana] [--format tsv|json]
  show SLOT [--deleted] [--format tsv|json]
  duplicates [--format tsv|json]
  export FILE [--utf8] [--grouped] [--skip-deleted]
  import FILE [--dry-run]
  add URL [--name TEXT] [--comment TEXT] [--category NAME]...
  undo
  merge FILE [--keep-both]
  check-links [--only-unchecked] [--yes] [--format tsv|json]
終了ステータス: 0 完了、1 該当なし、2 使い方の誤り、3 ファイルの問題。
</translation>
    </message>
</context>
<context>
    <name>DelForm</name>
    <message>
        <source>DELETE</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>Do you want to DELETE ?</source>
        <translation>削除しますか？</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>DELETE OK!.</source>
        <translation>削除する</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>EnvCont</name>
    <message>
        <source>Environment File Control</source>
        <translation>環境ファイルの管理</translation>
    </message>
    <message>
        <source>ENVIRONMENT </source>
        <translation>環境</translation>
    </message>
    <message>
        <source>ITEM ENTRY FILE</source>
        <translation>カテゴリファイル</translation>
    </message>
    <message>
        <source>HP DATA FILE</source>
        <translation>データファイル</translation>
    </message>
    <message>
        <source>SET DATA</source>
        <translation>データ設定</translation>
    </message>
    <message>
        <source>RELOAD DATA</source>
        <translation>再読み込み</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ITEM ENTRY FILE %1</source>
        <translation>カテゴリファイル %1</translation>
    </message>
    <message>
        <source>HP DATA FILE %1</source>
        <translation>データファイル %1</translation>
    </message>
</context>
<context>
    <name>FileAccess</name>
    <message>
        <source>FILE ACCESS</source>
        <translation>ファイルの選択</translation>
    </message>
    <message>
        <source>FILE NAME</source>
        <translation>ファイル名</translation>
    </message>
    <message>
        <source>FOLDER</source>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>FILE SELECT</source>
        <translation>ファイル一覧</translation>
    </message>
    <message>
        <source>FOLDER SELECT</source>
        <translation>フォルダ一覧</translation>
    </message>
    <message>
        <source>FILE TYPE</source>
        <translation>ファイルの種類</translation>
    </message>
    <message>
        <source>DRIVE</source>
        <translation>ドライブ</translation>
    </message>
    <message>
        <source>OPEN</source>
        <translation>開く</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>削除</translation>
    </message>
</context>
<context>
    <name>FileEntry</name>
    <message>
        <source>OPEN FILE ENTRY</source>
        <translation>データファイルの登録</translation>
    </message>
    <message>
        <source>DATA FILE ENTRY</source>
        <translation>登録する環境</translation>
    </message>
    <message>
        <source>ENTRY</source>
        <translation>登録</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>FindWindow</name>
    <message>
        <source>Only entries with this category</source>
        <translation>このカテゴリのあるエントリだけ</translation>
    </message>
    <message>
        <source>Only entries without this category</source>
        <translation>このカテゴリのないエントリだけ</translation>
    </message>
    <message>
        <source>Any entry; click for only entries with this category</source>
        <translation>すべてのエントリ。クリックするとこのカテゴリのあるエントリだけになります</translation>
    </message>
    <message>
        <source>FIND</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>text in the address, the name or the comment</source>
        <translation>アドレス、サイト名、コメントの中の文字列</translation>
    </message>
    <message>
        <source>LINK</source>
        <translation>リンク</translation>
    </message>
    <message>
        <source>ANY</source>
        <translation>すべて</translation>
    </message>
    <message>
        <source>OPEN SITE</source>
        <translation>サイトを開く</translation>
    </message>
    <message>
        <source>List the groups of entries with the same address, largest group first</source>
        <translation>同じアドレスのエントリをグループにして、大きいグループから一覧にします</translation>
    </message>
    <message>
        <source>&amp;FIND</source>
        <translation>検索(&amp;F)</translation>
    </message>
    <message>
        <source>Clear the search text</source>
        <translation>検索文字を消す</translation>
    </message>
    <message>
        <source>&amp;ADDRESS</source>
        <translation>アドレス(&amp;A)</translation>
    </message>
    <message>
        <source>HP &amp;NAME</source>
        <translation>サイト名(&amp;N)</translation>
    </message>
    <message>
        <source>CO&amp;MMENT</source>
        <translation>コメント(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;HIRAGANA = KATAKANA</source>
        <translation>ひらがな＝カタカナ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;DELETED ENTRIES</source>
        <translation>削除済みも(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;LINK</source>
        <translation>リンク(&amp;L)</translation>
    </message>
    <message>
        <source>D&amp;UPLICATES</source>
        <translation>重複(&amp;U)</translation>
    </message>
    <message>
        <source>Entries found</source>
        <translation>見つかったエントリ</translation>
    </message>
    <message>
        <source>Search progress</source>
        <translation>検索の進み具合</translation>
    </message>
    <message>
        <source>&amp;SHOW</source>
        <translation>表示(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;OPEN SITE</source>
        <translation>サイトを開く(&amp;O)</translation>
    </message>
    <message>
        <source>CHEC&amp;K LINKS</source>
        <translation>リンクチェック(&amp;K)</translation>
    </message>
    <message>
        <source>use the ne&amp;w address</source>
        <translation>新しいアドレスを使う(&amp;W)</translation>
    </message>
    <message>
        <source>&amp;RESTORE</source>
        <translation>復元(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;CLOSE</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
    <message>
        <source>CATE&amp;GORIES</source>
        <translation>カテゴリ(&amp;G)</translation>
    </message>
    <message>
        <source>DEAD OR MOVED</source>
        <translation>消滅または移転</translation>
    </message>
    <message>
        <source>GROUP</source>
        <translation>グループ</translation>
    </message>
</context>
<context>
    <name>HandOffText</name>
    <message>
        <source>FELDO ZORVAL does not know the request %1</source>
        <translation>FELDO ZORVAL は要求 %1 を扱えません</translation>
    </message>
    <message>
        <source>FELDO ZORVAL in this folder does not have data file %1 open; nothing was written</source>
        <translation>このフォルダの FELDO ZORVAL はデータファイル %1 を開いていません。何も書き込んでいません</translation>
    </message>
    <message>
        <source>FELDO ZORVAL is busy with another write; nothing was written</source>
        <translation>FELDO ZORVAL は別の書き込みの途中です。何も書き込んでいません</translation>
    </message>
    <message>
        <source>There is no category %1</source>
        <translation>カテゴリ %1 はありません</translation>
    </message>
    <message>
        <source>A link from the browser: APPEND stores the entry</source>
        <translation>ブラウザからのリンクです。「追加」でエントリを保存します</translation>
    </message>
</context>
<context>
    <name>ImportDialog</name>
    <message>
        <source>WHAT HAPPENS</source>
        <translation>処理</translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation>アドレス</translation>
    </message>
    <message>
        <source>HP NAME</source>
        <translation>サイト名</translation>
    </message>
    <message>
        <source>FOLDER</source>
        <translation>フォルダ</translation>
    </message>
    <message>
        <source>IMPORT BOOKMARK</source>
        <translation>ブックマークのインポート</translation>
    </message>
    <message>
        <source>FOLDER OR TAG</source>
        <translation>フォルダ／タグ</translation>
    </message>
    <message>
        <source>CATEGORY</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>Spaces are kept here; MAKE BOOKMARK leaves them out of addresses and names.</source>
        <translation>ここでは空白もそのまま残ります。「ブックマーク作成」はアドレスと名前から空白を除きます。</translation>
    </message>
    <message>
        <source>(NONE)</source>
        <translation>（なし）</translation>
    </message>
    <message>
        <source>FOLDER %1</source>
        <translation>フォルダ %1</translation>
    </message>
    <message>
        <source>TAG %1</source>
        <translation>タグ %1</translation>
    </message>
    <message>
        <source>&amp;BOOKMARK FILE</source>
        <translation>ブックマークファイル(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;FILE MENU OPEN</source>
        <translation>ファイルを選ぶ(&amp;F)</translation>
    </message>
    <message>
        <source>Bookmarks in the file</source>
        <translation>ファイルのブックマーク</translation>
    </message>
    <message>
        <source>&amp;ALSO ENTRIES ALREADY IN THE LIST</source>
        <translation>一覧にあるエントリも取り込む(&amp;A)</translation>
    </message>
    <message>
        <source>C&amp;UT ADDRESSES LONGER THAN 120 BYTES</source>
        <translation>120 バイトを超えるアドレスを切り詰める(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;WRITE &quot;?&quot; FOR WHAT SHIFT-JIS CANNOT HOLD</source>
        <translation>Shift-JIS にない文字は「?」にする(&amp;W)</translation>
    </message>
    <message>
        <source>F&amp;OLDER PATH INTO COMMENT</source>
        <translation>フォルダのパスをコメントに入れる(&amp;O)</translation>
    </message>
    <message>
        <source>Category of each folder and tag</source>
        <translation>フォルダとタグのカテゴリ</translation>
    </message>
    <message>
        <source>&amp;IMPORT</source>
        <translation>インポート(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;CANCEL</source>
        <translation>キャンセル(&amp;C)</translation>
    </message>
    <message>
        <source>Reading the bookmark file</source>
        <translation>ブックマークファイルの読み込み</translation>
    </message>
    <message>
        <source>CA&amp;NCEL</source>
        <translation>キャンセル(&amp;N)</translation>
    </message>
    <message>
        <source>CANCEL READING</source>
        <translation>読み込みをキャンセル</translation>
    </message>
</context>
<context>
    <name>ItemEditor</name>
    <message>
        <source>ITEM CHANGE</source>
        <translation>カテゴリの変更</translation>
    </message>
    <message>
        <source>ENVIRONMENT NUMBER :</source>
        <translation>カテゴリファイル：</translation>
    </message>
    <message>
        <source>DATA SAVE NAME :</source>
        <translation>データファイル：</translation>
    </message>
    <message>
        <source>ITEM GROUP TITLE</source>
        <translation>グループ名</translation>
    </message>
    <message>
        <source>ITEM CHANGE VALUE</source>
        <translation>カテゴリ名</translation>
    </message>
    <message>
        <source>DATA SAVE</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>DATA RELOAD</source>
        <translation>再読み込み</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>ENVIRONMENT NUMBER :  %1</source>
        <translation>カテゴリファイル：  %1</translation>
    </message>
    <message>
        <source>DATA SAVE NAME :  %1</source>
        <translation>データファイル：  %1</translation>
    </message>
    <message>
        <source>CATEGORY %1</source>
        <translation>カテゴリ %1</translation>
    </message>
</context>
<context>
    <name>LinkCheckWindow</name>
    <message>
        <source>CHECK LINKS</source>
        <translation>リンクチェック</translation>
    </message>
    <message>
        <source>Addresses checked</source>
        <translation>確認したアドレス</translation>
    </message>
    <message>
        <source>&amp;STOP</source>
        <translation>中止(&amp;S)</translation>
    </message>
    <message>
        <source>SHOW IN &amp;FIND</source>
        <translation>検索で表示(&amp;F)</translation>
    </message>
    <message>
        <source>List the entries found gone, failing, unreachable or moved in FIND</source>
        <translation>消滅、エラー、接続不可、移転だったエントリを検索に一覧します</translation>
    </message>
    <message>
        <source>&amp;CLOSE</source>
        <translation>閉じる(&amp;C)</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>CHECK LINKS</source>
        <translation>リンクチェック</translation>
    </message>
    <message>
        <source>LANGUAGE</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation>アドレス</translation>
    </message>
    <message>
        <source>HP NAME</source>
        <translation>サイト名</translation>
    </message>
    <message>
        <source>COMMENT</source>
        <translation>コメント</translation>
    </message>
    <message>
        <source>ITEM GROUP TITLE </source>
        <translation>グループ名</translation>
    </message>
    <message>
        <source>APPEND</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>VIEW NEXT</source>
        <translation>次を表示</translation>
    </message>
    <message>
        <source>VIEW BACK</source>
        <translation>前を表示</translation>
    </message>
    <message>
        <source>DELETE</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>FILE(&amp;F)</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>FILE OPEN</source>
        <translation>ファイルを開く</translation>
    </message>
    <message>
        <source>FILE DELETE</source>
        <translation>ファイルの削除</translation>
    </message>
    <message>
        <source>RECORD APPEND</source>
        <translation>レコードの追加</translation>
    </message>
    <message>
        <source>RECORD DELETE</source>
        <translation>レコードの削除</translation>
    </message>
    <message>
        <source>RECORD UPDATE</source>
        <translation>レコードの更新</translation>
    </message>
    <message>
        <source>RECORD UNDO</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>RECORD REDO</source>
        <translation>やり直し</translation>
    </message>
    <message>
        <source>IMPORT BOOKMARK</source>
        <translation>ブックマークのインポート</translation>
    </message>
    <message>
        <source>QUIT</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>VIEW(&amp;V)</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>FIND</source>
        <translation>検索</translation>
    </message>
    <message>
        <source>OPEN SITE</source>
        <translation>サイトを開く</translation>
    </message>
    <message>
        <source>TOOLS(&amp;T)</source>
        <translation>ツール(&amp;T)</translation>
    </message>
    <message>
        <source>ENVIRONMENT SET</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>ITEM CHANGE</source>
        <translation>カテゴリの変更</translation>
    </message>
    <message>
        <source>MAKE BOOKMARK </source>
        <translation>ブックマーク作成</translation>
    </message>
    <message>
        <source>FELDO ZORVAL    Ver1.22       REC:%1   DSP:%2</source>
        <translation>FELDO ZORVAL    Ver1.22       件数:%1   表示:%2</translation>
    </message>
    <message>
        <source>READ ONLY</source>
        <translation>読み取り専用</translation>
    </message>
    <message>
        <source>HELP(&amp;H)</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>MANUAL</source>
        <translation>マニュアル</translation>
    </message>
    <message>
        <source>ABOUT</source>
        <translation>このプログラムについて</translation>
    </message>
    <message>
        <source>MERGE FILE…</source>
        <translation>ファイルのマージ…</translation>
    </message>
</context>
<context>
    <name>MergeWindow</name>
    <message>
        <source>MERGE</source>
        <translation>マージ</translation>
    </message>
    <message>
        <source>SLOT</source>
        <translation>スロット</translation>
    </message>
    <message>
        <source>THIS LIST</source>
        <translation>この一覧</translation>
    </message>
    <message>
        <source>OTHER COPY</source>
        <translation>別のコピー</translation>
    </message>
    <message>
        <source>KEEP</source>
        <translation>残す</translation>
    </message>
    <message>
        <source>Entries both copies changed</source>
        <translation>両方のコピーで変更されたエントリ</translation>
    </message>
    <message>
        <source>KEEP &amp;THIS LIST&apos;S</source>
        <translation>この一覧のものを残す(&amp;T)</translation>
    </message>
    <message>
        <source>KEEP THE &amp;OTHER COPY&apos;S</source>
        <translation>別のコピーのものを残す(&amp;O)</translation>
    </message>
    <message>
        <source>KEEP &amp;BOTH</source>
        <translation>両方を残す(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;MERGE, KEEPING BOTH OF EVERY CONFLICT</source>
        <translation>競合はすべて両方を残してマージ(&amp;M)</translation>
    </message>
    <message>
        <source>MERGE AS C&amp;HOSEN</source>
        <translation>選んだとおりにマージ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;CANCEL</source>
        <translation>キャンセル(&amp;C)</translation>
    </message>
    <message>
        <source>(deleted)</source>
        <translation>（削除済み）</translation>
    </message>
    <message>
        <source>%1 from this list, %2 from the other copy, %3 conflicts</source>
        <translation>この一覧から %1 件、別のコピーから %2 件、競合 %3 件</translation>
    </message>
    <message>
        <source> Where the journals do not reach, an older backup was compared.</source>
        <translation>ジャーナルでわからないところは、古いバックアップと比べました。</translation>
    </message>
    <message>
        <source> Where neither the journals nor a backup tell what both copies held, every difference is shown as a conflict.</source>
        <translation>ジャーナルからもバックアップからも元の内容がわからないため、違いはすべて競合として示します。</translation>
    </message>
    <message>
        <source>Merging %1 into this list: %2.</source>
        <translation>%1 をこの一覧にマージします：%2。</translation>
    </message>
    <message>
        <source>BOTH</source>
        <translation>両方</translation>
    </message>
    <message>
        <source>%1 from this list, %2 from the other copy, %3 conflict</source>
        <translation>この一覧から %1 件、別のコピーから %2 件、競合 %3 件</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>ファイル</translation>
    </message>
    <message>
        <source>LINE</source>
        <translation>行</translation>
    </message>
    <message>
        <source>Lines the copies hold differently</source>
        <translation>コピーによって異なる行</translation>
    </message>
    <message>
        <source>KEEP THIS LIST&apos;S &amp;LINE</source>
        <translation>この一覧の行を残す(&amp;L)</translation>
    </message>
    <message>
        <source>KEEP THE OTHER COPY&apos;S LI&amp;NE</source>
        <translation>別のコピーの行を残す(&amp;N)</translation>
    </message>
    <message>
        <source>&amp;MERGE, KEEPING THIS LIST&apos;S LINES</source>
        <translation>この一覧の行を残してマージ(&amp;M)</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>MESSAGE</source>
        <translation>メッセージ</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>              No Filename</source>
        <translation>              ファイル名がありません</translation>
    </message>
    <message>
        <source>%1
The environment was not changed.</source>
        <translation>%1
環境は変更されていません。</translation>
    </message>
    <message>
        <source>Cannot import bookmark file %1: %2</source>
        <translation>ブックマークファイル %1 をインポートできません：%2</translation>
    </message>
    <message>
        <source>Cannot use the link check results file %1: %2; every entry reads as not checked yet</source>
        <translation>リンクチェックの結果ファイル %1 を使えません：%2。すべてのエントリを未チェックとして扱います</translation>
    </message>
    <message>
        <source>No data file is named for this environment; nothing was read or written. Choose one with ENVIRONMENT SET.</source>
        <translation>この環境にはデータファイルが指定されていないため、何も読み書きしていません。「環境設定」で指定してください。</translation>
    </message>
    <message>
        <source>Data file %1 is not open; nothing was read or written</source>
        <translation>データファイル %1 が開かれていないため、何も読み書きしていません</translation>
    </message>
    <message>
        <source>Data file %1 now holds %2 slots instead of %3: another program has changed it; nothing was read or written. Use SET DATA to open it again.</source>
        <translation>データファイル %1 のスロット数が %3 から %2 に変わりました。別のプログラムが変更したため、何も読み書きしていません。「データ設定」で開き直してください。</translation>
    </message>
    <message>
        <source>Data file %1 is open read-only; nothing was written</source>
        <translation>データファイル %1 は読み取り専用で開かれているため、何も書き込んでいません</translation>
    </message>
    <message>
        <source>Data file %1 was removed or replaced by another program; nothing was written. Use SET DATA to open it again.</source>
        <translation>データファイル %1 は別のプログラムによって削除されたか置き換えられたため、何も書き込んでいません。「データ設定」で開き直してください。</translation>
    </message>
    <message>
        <source>Data file %1 is in use by another copy of FELDO ZORVAL</source>
        <translation>データファイル %1 は別に起動している FELDO ZORVAL が使用中です</translation>
    </message>
    <message>
        <source>Data file %1 cannot be written: %2</source>
        <translation>データファイル %1 に書き込めません：%2</translation>
    </message>
    <message>
        <source>Cannot create data file %1: %2</source>
        <translation>データファイル %1 を作成できません：%2</translation>
    </message>
    <message>
        <source>Cannot use %1 as a data file: Not a regular file</source>
        <translation>%1 はデータファイルとして使えません：通常のファイルではありません</translation>
    </message>
    <message>
        <source>Cannot set environment %1: no data file is named for it under HP DATA FILE</source>
        <translation>環境 %1 を設定できません：「データファイル」欄にデータファイルが指定されていません</translation>
    </message>
    <message>
        <source>Cannot delete %1: %2</source>
        <translation>%1 を削除できません：%2</translation>
    </message>
    <message>
        <source>Cannot delete %1: it is the data file in use (%2).</source>
        <translation>%1 を削除できません：使用中のデータファイルです（%2）。</translation>
    </message>
    <message>
        <source>The names shown come from item entry file %1, but the current item entry file is now %2. Nothing was saved; choose DATA RELOAD first.</source>
        <translation>表示中の名前はカテゴリファイル %1 のものですが、現在のカテゴリファイルは %2 です。何も保存していません。先に「再読み込み」を押してください。</translation>
    </message>
    <message>
        <source>The bookmark dialog has been closed; %1 was not taken as the bookmark file name.</source>
        <translation>ブックマークのダイアログが閉じられたため、%1 をブックマークファイル名にしていません。</translation>
    </message>
    <message>
        <source>The import dialog has been closed; %1 was not taken as the file to import.</source>
        <translation>インポートのダイアログが閉じられたため、%1 をインポートするファイルにしていません。</translation>
    </message>
    <message>
        <source>The drive %1 is not ready.</source>
        <translation>ドライブ %1 の準備ができていません。</translation>
    </message>
    <message>
        <source>Cannot write bookmark file: no file name is given in BOOKMARK FILENAME</source>
        <translation>ブックマークファイルを書き出せません：「ブックマークファイル名」にファイル名がありません</translation>
    </message>
    <message>
        <source>%1; nothing was written</source>
        <translation>%1。何も書き込んでいません</translation>
    </message>
    <message>
        <source>Data file %1 has no slot %2: it holds %3 slots; nothing is shown</source>
        <translation>データファイル %1 にスロット %2 はありません（スロット数 %3）。何も表示していません</translation>
    </message>
    <message>
        <source>The entry has no address to open</source>
        <translation>このエントリには開くアドレスがありません</translation>
    </message>
    <message>
        <source>OPEN SITE does not open %1 addresses (%2); only http, https, ftp and file addresses are opened</source>
        <translation>「サイトを開く」は %1 のアドレス（%2）を開きません。開くのは http、https、ftp、file のアドレスだけです</translation>
    </message>
    <message>
        <source>The address %1 names no site to open</source>
        <translation>アドレス %1 は開けるサイトを指していません</translation>
    </message>
    <message>
        <source>The desktop could not open %1 in a browser</source>
        <translation>デスクトップが %1 をブラウザで開けませんでした</translation>
    </message>
    <message>
        <source>No entry is listed, so there is no site to open</source>
        <translation>一覧にエントリがないため、開くサイトがありません</translation>
    </message>
    <message>
        <source>No data file is open</source>
        <translation>データファイルが開かれていません</translation>
    </message>
    <message>
        <source>Cannot read data file %1: %2</source>
        <translation>データファイル %1 を読み込めません：%2</translation>
    </message>
    <message>
        <source>Cannot read data file %1: Not a regular file</source>
        <translation>データファイル %1 を読み込めません：通常のファイルではありません</translation>
    </message>
    <message>
        <source>Data file %1 was removed or replaced by another program; nothing was read. Use SET DATA to open it again.</source>
        <translation>データファイル %1 は別のプログラムによって削除されたか置き換えられたため、何も読み込んでいません。「データ設定」で開き直してください。</translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file %2</source>
        <translation>データファイル %2 のスロット %1 を読み込めません</translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file %2: the file is shorter than when it was opened</source>
        <translation>データファイル %2 のスロット %1 を読み込めません：開いたときよりファイルが短くなっています</translation>
    </message>
    <message>
        <source>Not enough memory to look for duplicates in %1 slots</source>
        <translation>%1 スロットの重複を調べるにはメモリが足りません</translation>
    </message>
    <message>
        <source>Cannot read data file %1: it became shorter while it was read</source>
        <translation>データファイル %1 を読み込めません：読み込み中にファイルが短くなりました</translation>
    </message>
    <message>
        <source>A batch of slots must be whole slots; nothing was written</source>
        <translation>まとめて書き込むスロットが半端なため、何も書き込んでいません</translation>
    </message>
    <message>
        <source>No slots to write; nothing was written</source>
        <translation>書き込むスロットがないため、何も書き込んでいません</translation>
    </message>
    <message>
        <source>Cannot read data file %1; nothing was written</source>
        <translation>データファイル %1 を読み込めないため、何も書き込んでいません</translation>
    </message>
    <message>
        <source>Slot %1 is no longer in data file %2 (it has %3 slots); nothing was written</source>
        <translation>スロット %1 はもうデータファイル %2 にありません（スロット数 %3）。何も書き込んでいません</translation>
    </message>
    <message>
        <source>Slot %1 has been changed since %2 (by another program, or by another copy of FELDO ZORVAL); nothing was written</source>
        <translation>スロット %1 は%2あと、別のプログラムか別に起動している FELDO ZORVAL によって変更されています。何も書き込んでいません</translation>
    </message>
    <message>
        <source>this program wrote it</source>
        <translation>このプログラムが書き込んだ</translation>
    </message>
    <message>
        <source>it was undone</source>
        <translation>元に戻した</translation>
    </message>
    <message>
        <source>Slot %1 is not a deleted entry; nothing was written</source>
        <translation>スロット %1 は削除済みのエントリではないため、何も書き込んでいません</translation>
    </message>
    <message>
        <source>Cannot import: no file name is given</source>
        <translation>インポートできません：ファイル名がありません</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>ファイルまたはフォルダがありません</translation>
    </message>
    <message>
        <source>Not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>the file is larger than %1 MiB</source>
        <translation>ファイルが %1 MiB を超えています</translation>
    </message>
    <message>
        <source>it holds binary data, not the text of a bookmark file</source>
        <translation>ブックマークファイルのテキストではなくバイナリデータです</translation>
    </message>
    <message>
        <source>it declares the character set %1, which this program cannot read</source>
        <translation>文字コード %1 が指定されていますが、このプログラムでは読めません</translation>
    </message>
    <message>
        <source>its elements are nested more than %1 deep, which no bookmark file is</source>
        <translation>要素の入れ子が %1 段を超えています。ブックマークファイルではありません</translation>
    </message>
    <message>
        <source>the HTML parser ran out of memory</source>
        <translation>HTML の解析中にメモリが足りなくなりました</translation>
    </message>
    <message>
        <source>Cannot read data file %1</source>
        <translation>データファイル %1 を読み込めません</translation>
    </message>
    <message>
        <source>The file is larger than %1 MiB</source>
        <translation>ファイルが %1 MiB を超えています</translation>
    </message>
    <message>
        <source>The file is damaged</source>
        <translation>ファイルが壊れています</translation>
    </message>
    <message>
        <source>%1. The results of this run are not remembered.</source>
        <translation>%1。今回の結果は保存されません。</translation>
    </message>
    <message>
        <source>There is no record write to undo</source>
        <translation>元に戻すレコードの書き込みはありません</translation>
    </message>
    <message>
        <source>There is no undone record write to redo</source>
        <translation>やり直すレコードの書き込みはありません</translation>
    </message>
    <message>
        <source>Making today&apos;s backup of the data file...</source>
        <translation>データファイルの今日のバックアップを作成しています…</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the items of a list</comment>
        <translation>、</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 entries</source>
        <translation>
            <numerusform>%2 件中 %1 件</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 group of the same address: %2</source>
        <translation>同じアドレスのグループ %1 個：%2</translation>
    </message>
    <message numerus="yes">
        <source>%1 groups of the same address: %2</source>
        <translation>
            <numerusform>同じアドレスのグループ %1 個：%2</numerusform>
        </translation>
    </message>
    <message>
        <source>Type the name of a bookmark file and press Enter.</source>
        <translation>ブックマークファイルの名前を入力して Enter を押してください。</translation>
    </message>
    <message>
        <source>%1 (%2): no bookmarks in this file.</source>
        <translation>%1（%2）：このファイルにブックマークはありません。</translation>
    </message>
    <message numerus="yes">
        <source>%n new</source>
        <translation>
            <numerusform>新規 %n 件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n already in the list</source>
        <translation>
            <numerusform>一覧にあるもの %n 件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with an address longer than 120 bytes</source>
        <translation>
            <numerusform>アドレスが 120 バイトを超えるもの %n 件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not an address</source>
        <translation>
            <numerusform>アドレスでないもの %n 件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with characters Shift-JIS cannot hold</source>
        <translation>
            <numerusform>Shift-JIS にない文字を含むもの %n 件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with the name cut to 120 bytes</source>
        <translation>
            <numerusform>名前を 120 バイトに切り詰めるもの %n 件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries (%1): %2. %3 will be written.</source>
        <translation>
            <numerusform>%n 件（%1）：%2。%3 件を書き込みます。</numerusform>
        </translation>
    </message>
    <message>
        <source>The list has changed since the preview was read; it is read again. %1</source>
        <translation>プレビューを読み込んだあとに一覧が変わったため、読み込み直しました。%1</translation>
    </message>
    <message>
        <source>No entry was written: none is chosen.</source>
        <translation>選ばれたエントリがないため、何も書き込んでいません。</translation>
    </message>
    <message numerus="yes">
        <source>%n entries of %1 were written.</source>
        <translation>
            <numerusform>%1 の %n 件を書き込みました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>This contacts every site in the list (%n addresses). Go on?</source>
        <translation>
            <numerusform>一覧のすべてのサイト（%n 件のアドレス）に接続します。続けますか？</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Skip the %n entries checked in the last %1 days</source>
        <translation>
            <numerusform>最近 %1 日以内にチェックした %n 件は飛ばす</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Checking %n addresses of %1</source>
        <translation>
            <numerusform>%1 の %n 件のアドレスをチェックしています</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Stopped after %1 of %n addresses.</source>
        <translation>
            <numerusform>%n 件中 %1 件で中止しました。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Done: %n addresses checked.</source>
        <translation>
            <numerusform>完了：%n 件のアドレスをチェックしました。</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>an outcome of the link check and its count</comment>
        <translation>%1 %2 件</translation>
    </message>
    <message>
        <source>In the list: %1.</source>
        <translation>一覧：%1。</translation>
    </message>
    <message>
        <source>%1 bytes in code page 932: only the first %2 are stored</source>
        <translation>コードページ 932 で %1 バイトあります。保存されるのは先頭の %2 バイトだけです</translation>
    </message>
    <message>
        <source>%1 cannot be stored and is written as ?</source>
        <translation>%1 は保存できないため「?」として書き込まれます</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <comment>the characters that cannot be stored</comment>
        <translation>%1、%2</translation>
    </message>
    <message numerus="yes">
        <source>%1 and %n more</source>
        <comment>the characters that cannot be stored</comment>
        <translation>
            <numerusform>%1 ほか %n 文字</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 cannot be stored and are written as ?</source>
        <translation>%1 は保存できないため「?」として書き込まれます</translation>
    </message>
    <message>
        <source>FELDO ZORVAL speaks %1 from its next start.</source>
        <translation>FELDO ZORVAL は次回の起動から %1 で表示されます。</translation>
    </message>
    <message>
        <source>Cannot save the settings in %1; the choice is not kept</source>
        <translation>設定を %1 に保存できないため、選択は保存されません</translation>
    </message>
    <message>
        <source>NEW</source>
        <translation>新規</translation>
    </message>
    <message>
        <source>ALREADY IN THE LIST</source>
        <translation>一覧にあり</translation>
    </message>
    <message>
        <source>ALREADY EARLIER IN THIS FILE</source>
        <translation>このファイルの前の方にあり</translation>
    </message>
    <message>
        <source>ADDRESS LONGER THAN 120 BYTES</source>
        <translation>アドレスが 120 バイト超</translation>
    </message>
    <message>
        <source>NO ADDRESS</source>
        <translation>アドレスなし</translation>
    </message>
    <message>
        <source>, CUT</source>
        <translation>、切り詰め</translation>
    </message>
    <message>
        <source>, CHARACTERS SHIFT-JIS CANNOT HOLD</source>
        <translation>、Shift-JIS にない文字あり</translation>
    </message>
    <message>
        <source>, NAME CUT TO 120 BYTES</source>
        <translation>、名前を 120 バイトに切り詰め</translation>
    </message>
    <message>
        <source>: WRITTEN</source>
        <translation>：書き込む</translation>
    </message>
    <message>
        <source>: SKIPPED</source>
        <translation>：飛ばす</translation>
    </message>
    <message>
        <source>ENV%1 FILE</source>
        <translation>環境%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>MOVED</source>
        <translation>移転</translation>
    </message>
    <message>
        <source>GONE</source>
        <translation>消滅</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>UNREACHABLE</source>
        <translation>接続不可</translation>
    </message>
    <message>
        <source>NOT CHECKED</source>
        <translation>未チェック</translation>
    </message>
    <message>
        <source>connection refused</source>
        <translation>接続を拒否されました</translation>
    </message>
    <message>
        <source>name not found</source>
        <translation>名前が見つかりません</translation>
    </message>
    <message>
        <source>connection closed before an answer</source>
        <translation>応答の前に接続が切れました</translation>
    </message>
    <message>
        <source>TLS failure: %1</source>
        <translation>TLS の失敗：%1</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>タイムアウト</translation>
    </message>
    <message>
        <source>no network: %1</source>
        <translation>ネットワークがありません：%1</translation>
    </message>
    <message>
        <source>no address</source>
        <translation>アドレスがありません</translation>
    </message>
    <message>
        <source>not an http or https address</source>
        <translation>http や https のアドレスではありません</translation>
    </message>
    <message>
        <source>not a valid address</source>
        <translation>正しいアドレスではありません</translation>
    </message>
    <message>
        <source>%1: is not checked</source>
        <translation>%1: はチェックしません</translation>
    </message>
    <message>
        <source>no host name</source>
        <translation>ホスト名がありません</translation>
    </message>
    <message>
        <source>timed out after %1 s</source>
        <translation>%1 秒でタイムアウト</translation>
    </message>
    <message>
        <source>redirect without a valid Location</source>
        <translation>正しい Location のないリダイレクト</translation>
    </message>
    <message>
        <source>more than %1 redirects</source>
        <translation>リダイレクトが %1 回を超えました</translation>
    </message>
    <message>
        <source>%1 (permanent) to %2</source>
        <translation>%1（恒久）→ %2</translation>
    </message>
    <message>
        <source>%1 (temporary) to %2</source>
        <translation>%1（一時）→ %2</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1（転送先 %2）</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>SLOT</source>
        <translation>スロット</translation>
    </message>
    <message>
        <source>HP NAME</source>
        <translation>サイト名</translation>
    </message>
    <message>
        <source>ADDRESS</source>
        <translation>アドレス</translation>
    </message>
    <message>
        <source>COMMENT</source>
        <translation>コメント</translation>
    </message>
    <message>
        <source>CATEGORIES</source>
        <translation>カテゴリ</translation>
    </message>
    <message>
        <source>LINK</source>
        <translation>リンク</translation>
    </message>
    <message>
        <source>Data file %1 holds %2 slots, not the %3 the import left; it has been changed since (by another program, or by another copy of FELDO ZORVAL); nothing was written</source>
        <translation>データファイル %1 のスロットは %2 個で、取り込みのあとの %3 個ではありません。別のプログラムか別に起動している FELDO ZORVAL によって変更されています。何も書き込んでいません</translation>
    </message>
    <message>
        <source>it is a symbolic link, which FELDO ZORVAL never follows</source>
        <translation>シンボリックリンクです。FELDO ZORVAL はリンクをたどりません</translation>
    </message>
    <message>
        <source>%1 more</source>
        <translation>ほか %1 件</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>a deleted entry %1</source>
        <translation>削除済みの項目 %1</translation>
    </message>
    <message>
        <source>the entry %1</source>
        <translation>項目 %1</translation>
    </message>
    <message>
        <source>a deleted entry %1 (%2)</source>
        <translation>削除済みの項目 %1（%2）</translation>
    </message>
    <message>
        <source>the entry %1 (%2)</source>
        <translation>項目 %1（%2）</translation>
    </message>
    <message>
        <source>The journal %1 is %2 bytes long, more than the %3 bytes it is read to: only its end was read, and the %4 bytes before it were set aside. RECORD UNDO reaches back to the records found there.</source>
        <translation>ジャーナル %1 は %2 バイトあり、読み込む上限の %3 バイトを超えています。末尾だけを読み込み、その前の %4 バイトは使いません。元に戻す操作は読み込んだ記録までさかのぼれます。</translation>
    </message>
    <message>
        <source>The journal %1: record %2 of %3 is damaged and was skipped; %4 later records kept.</source>
        <translation>ジャーナル %1：%3 件中 %2 件目の記録が壊れていたので飛ばしました。それより後の %4 件は残しています。</translation>
    </message>
    <message>
        <source>The journal %1: records %2 of %3 are damaged and were skipped; %4 later records kept.</source>
        <translation>ジャーナル %1：%3 件中 %2 件目の記録が壊れていたので飛ばしました。最初に壊れていた記録より後の %4 件は残しています。</translation>
    </message>
    <message>
        <source>The journal %1 ended in a record cut short (%2 bytes of a write that was stopped); it was dropped.</source>
        <translation>ジャーナル %1 の最後の記録は途中で切れていました（止まった書き込みの %2 バイト）。この記録は捨てました。</translation>
    </message>
    <message>
        <source>Slot %1 was half written when FELDO ZORVAL stopped; it was being added at the end, and the file was cut back to its length before that write.</source>
        <translation>FELDO ZORVAL が止まったとき、スロット %1 は書きかけでした。末尾に追加中だったので、ファイルをその書き込みの前の長さに戻しました。</translation>
    </message>
    <message>
        <source>Slot %1 was half written when FELDO ZORVAL stopped; it was put back as it was before that write and holds %2.</source>
        <translation>FELDO ZORVAL が止まったとき、スロット %1 は書きかけでした。その書き込みの前の内容に戻し、今は%2が入っています。</translation>
    </message>
    <message>
        <source>The import of %1 entries was interrupted and has been taken back.</source>
        <translation>%1 件の取り込みが途中で止まっていたので、取り消しました。</translation>
    </message>
    <message>
        <source>RECORD UNDO of the import of %1 entries was interrupted; the import is in the file as it was, and RECORD UNDO can take it back.</source>
        <translation>%1 件の取り込みの取り消しが途中で止まっていました。取り込んだ内容はそのまま残っており、元に戻す操作で取り消せます。</translation>
    </message>
    <message>
        <source>RECORD REDO of the import of %1 entries was interrupted and has been taken back.</source>
        <translation>%1 件の取り込みのやり直しが途中で止まっていたので、取り消しました。</translation>
    </message>
    <message>
        <source>deleted: %1</source>
        <translation>削除済み: %1</translation>
    </message>
    <message>
        <source>, %1</source>
        <translation>、%1</translation>
    </message>
    <message>
        <source>its entries cannot be kept in the temporary folder: %1</source>
        <translation>一時フォルダーに項目を置けません: %1</translation>
    </message>
    <message>
        <source>the file changed while it was read</source>
        <translation>読み込みの途中でファイルが変わりました</translation>
    </message>
    <message>
        <source>the reading was cancelled</source>
        <translation>読み込みはキャンセルされました</translation>
    </message>
    <message>
        <source>Some imported entries could not be read back from their temporary file (%1) and were written as deleted slots.</source>
        <translation>インポートした項目の一部を一時ファイルから読み戻せなかったため (%1)、削除済みのスロットとして書き込みました。</translation>
    </message>
    <message>
        <source>Wrote %1 %2 to %3</source>
        <translation>%3 に %1 %2を書き出しました</translation>
    </message>
    <message>
        <source>entry</source>
        <translation>件</translation>
    </message>
    <message>
        <source>entries</source>
        <translation>件</translation>
    </message>
    <message>
        <source>%1: slot %2 is written</source>
        <translation>%1：スロット %2 に書き込みました</translation>
    </message>
    <message>
        <source>RECORD DELETE: slot %1 is deleted</source>
        <translation>レコードの削除：スロット %1 を削除しました</translation>
    </message>
    <message>
        <source>%1: slot %2 is live again</source>
        <translation>%1：スロット %2 は有効に戻りました</translation>
    </message>
    <message>
        <source>%1: slot %2 is deleted again</source>
        <translation>%1：スロット %2 は再び削除済みになりました</translation>
    </message>
    <message>
        <source>%1: slot %2 is written again</source>
        <translation>%1：スロット %2 に再び書き込みました</translation>
    </message>
    <message>
        <source>%1: slot %2 is back as it was</source>
        <translation>%1：スロット %2 は元に戻りました</translation>
    </message>
    <message>
        <source>Read only: another copy of the program has this list open</source>
        <translation>読み取り専用：このプログラムの別のコピーがこの一覧を開いています</translation>
    </message>
    <message>
        <source>Read only: data file %1 cannot be written</source>
        <translation>読み取り専用：データファイル %1 には書き込めません</translation>
    </message>
    <message>
        <source>Read only: data file %1 cannot be written (%2)</source>
        <translation>読み取り専用：データファイル %1 には書き込めません（%2）</translation>
    </message>
    <message>
        <source>Data file %1: the last %2 bytes fill no slot; they are kept as they are and not shown</source>
        <translation>データファイル %1：最後の %2 バイトはスロットに満たないため、そのまま残し、表示しません</translation>
    </message>
    <message>
        <source>Data file %1: slot %2 holds only %3 of its 384 bytes; it reads as filled up with spaces</source>
        <translation>データファイル %1：スロット %2 は 384 バイト中 %3 バイトしかないため、残りを空白として読みます</translation>
    </message>
    <message>
        <source>; </source>
        <translation>；</translation>
    </message>
    <message>
        <source>The dropped address will not be stored as shown: %1</source>
        <translation>ドロップしたアドレスは表示どおりには保存されません：%1</translation>
    </message>
    <message>
        <source>The folder %1 holds none of FELDO ZORVAL&apos;s files (env.dat, the item entry files, a data file), so it starts with an empty list.

To start with the sample list, run zorval-desktop, which works in its own folder seeded with the sample, or copy the sample files here first:
    cp %2/* .

The program works in the folder it is started in.</source>
        <translation>フォルダ %1 には FELDO ZORVAL のファイル（env.dat、カテゴリファイル、データファイル）がひとつもないため、空の一覧で始まります。

見本の一覧で始めるには、見本を入れた専用のフォルダで動く zorval-desktop を実行するか、先に見本のファイルをここにコピーしてください：
    cp %2/* .

このプログラムは起動したフォルダで動きます。</translation>
    </message>
    <message>
        <source>The manual is not installed; &quot;man zorval&quot; describes the program</source>
        <translation>マニュアルがインストールされていません。「man zorval」で説明を読めます</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;FELDO ZORVAL&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;A personal list of web sites.&lt;/p&gt;&lt;p&gt;MIT licence. Home page: &lt;a href=&quot;https://feldo-zorval.org/&quot;&gt;https://feldo-zorval.org/&lt;/a&gt;&lt;/p&gt;&lt;p&gt;Working folder: %2&lt;br&gt;Data file: %3&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;FELDO ZORVAL&lt;/b&gt; %1&lt;/p&gt;&lt;p&gt;Web サイトの個人用一覧。&lt;/p&gt;&lt;p&gt;MIT ライセンス。ホームページ：&lt;a href=&quot;https://feldo-zorval.org/&quot;&gt;https://feldo-zorval.org/&lt;/a&gt;&lt;/p&gt;&lt;p&gt;作業フォルダ：%2&lt;br&gt;データファイル：%3&lt;/p&gt;</translation>
    </message>
    <message>
        <source>none</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>%1: the import is written again</source>
        <translation>%1：インポートを再び書き込みました</translation>
    </message>
    <message>
        <source>%1: the import is taken back</source>
        <translation>%1：インポートを取り消しました</translation>
    </message>
    <message>
        <source>READING %p%</source>
        <translation>読み込み中 %p%</translation>
    </message>
    <message>
        <source>not followed: %1 is a local address</source>
        <translation>追跡しません：%1 はローカルのアドレスです</translation>
    </message>
    <message>
        <source>not followed: no host name</source>
        <translation>追跡しません：ホスト名がありません</translation>
    </message>
    <message>
        <source>not followed: %1:</source>
        <translation>追跡しません：%1:</translation>
    </message>
    <message>
        <source>%1: RUNS A SCRIPT, NOT AN ADDRESS</source>
        <translation>%1: スクリプトを実行するもので、アドレスではありません</translation>
    </message>
    <message>
        <source>%1: EMBEDS CONTENT, NOT AN ADDRESS</source>
        <translation>%1: 内容を埋め込むもので、アドレスではありません</translation>
    </message>
    <message>
        <source>%1: KEPT, OPEN SITE DOES NOT OPEN IT</source>
        <translation>%1: 残します（「サイトを開く」では開きません）</translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR names no private folder of this user</source>
        <translation>XDG_RUNTIME_DIR がこのユーザー専用のフォルダを指していません</translation>
    </message>
    <message>
        <source>the runtime folder %1 is not a private folder of this user</source>
        <translation>実行時フォルダ %1 はこのユーザー専用のフォルダではありません</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made: %2</source>
        <translation>フォルダ %1 を作れません: %2</translation>
    </message>
    <message>
        <source>the runtime folder %1 has too long a path for a socket</source>
        <translation>実行時フォルダ %1 のパスはソケットには長すぎます</translation>
    </message>
    <message>
        <source>no copy of FELDO ZORVAL listens in the folder %1</source>
        <translation>フォルダ %1 で待ち受けている FELDO ZORVAL がありません</translation>
    </message>
    <message>
        <source>the socket %1 is not held by this user</source>
        <translation>ソケット %1 はこのユーザーのものではありません</translation>
    </message>
    <message>
        <source>the program did not take the request</source>
        <translation>プログラムが要求を受け取りませんでした</translation>
    </message>
    <message>
        <source>the program did not answer</source>
        <translation>プログラムが応答しませんでした</translation>
    </message>
    <message>
        <source>the program&apos;s answer could not be read</source>
        <translation>プログラムの応答を読み取れませんでした</translation>
    </message>
    <message>
        <source>another copy of FELDO ZORVAL is running in this folder</source>
        <translation>このフォルダでは別の FELDO ZORVAL が起動しています</translation>
    </message>
    <message>
        <source>the request could not be read</source>
        <translation>要求を読み取れませんでした</translation>
    </message>
    <message>
        <source>The link is not a zorval:add link; nothing was filled in</source>
        <translation>このリンクは zorval:add のリンクではありません。何も入力していません</translation>
    </message>
    <message>
        <source>The link is longer than %1 characters; nothing was filled in</source>
        <translation>リンクが %1 文字より長いため、何も入力していません</translation>
    </message>
    <message>
        <source>The link names no address; nothing was filled in</source>
        <translation>リンクにアドレスがありません。何も入力していません</translation>
    </message>
    <message>
        <source>The link&apos;s address is not a web page (http or https); nothing was filled in</source>
        <translation>リンクのアドレスは Web ページ（http または https）ではありません。何も入力していません</translation>
    </message>
    <message>
        <source>CHARACTERS SHIFT-JIS CANNOT HOLD IN THE FOLDER PATH</source>
        <translation>フォルダのパスに Shift-JIS にない文字あり</translation>
    </message>
    <message>
        <source>The list or the other copy could not be read to the end</source>
        <translation>一覧か別のコピーを最後まで読み込めませんでした</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>通常のファイルではありません</translation>
    </message>
    <message>
        <source>%1 is the open list itself</source>
        <translation>%1 は開いている一覧そのものです</translation>
    </message>
    <message>
        <source>Cannot read the other copy %1: %2</source>
        <translation>別のコピー %1 を読み込めません：%2</translation>
    </message>
    <message>
        <source>The list has changed since the merge was shown; nothing was written. Open MERGE again.</source>
        <translation>マージを表示したあと一覧が変更されたため、何も書き込んでいません。「マージ」を開き直してください。</translation>
    </message>
    <message>
        <source>The merge would change %1 slots of the list, more than the journal keeps to take it back (journal/records in zorval.ini); nothing was written</source>
        <translation>マージで一覧の %1 スロットが変わりますが、元に戻すためにジャーナルが保持できる数を超えています（zorval.ini の journal/records）。何も書き込んでいません</translation>
    </message>
    <message>
        <source>The other copy %1 could not be moved to %2: %3; it stays where it is</source>
        <translation>別のコピー %1 を %2 に移動できません：%3。元の場所に残しています</translation>
    </message>
    <message>
        <source>%1 from this list, %2 from the other copy</source>
        <translation>この一覧から %1 件、別のコピーから %2 件</translation>
    </message>
    <message>
        <source>, %1 conflicts kept both</source>
        <translation>、競合 %1 件は両方を残しました</translation>
    </message>
    <message>
        <source>, %1 conflicts (%2 kept both)</source>
        <translation>、競合 %1 件（%2 件は両方を残しました）</translation>
    </message>
    <message>
        <source>The journal %1 does not match the data file (it came from another copy of it, or from another program): it was not applied, but moved to %2, and a new journal was begun.</source>
        <translation>ジャーナル %1 はデータファイルと合いません（別のコピーか別のプログラムから来たものです）。適用せずに %2 へ移し、新しいジャーナルを始めました。</translation>
    </message>
    <message>
        <source>it is a symbolic link</source>
        <translation>シンボリックリンクです</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>フォルダです</translation>
    </message>
    <message>
        <source>The file is not open for writing</source>
        <translation>ファイルが書き込み用に開かれていません</translation>
    </message>
    <message>
        <source>The file could not be written</source>
        <translation>ファイルに書き込めませんでした</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>メモリが足りません</translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file &quot;%2&quot;: the file ends before it</source>
        <translation>データファイル &quot;%2&quot; のスロット %1 を読み込めません：ファイルがその前で終わっています</translation>
    </message>
    <message>
        <source>An entry line is too long</source>
        <translation>エントリの行が長すぎます</translation>
    </message>
    <message>
        <source>environment file</source>
        <translation>環境ファイル</translation>
    </message>
    <message>
        <source>item entry file</source>
        <translation>カテゴリファイル</translation>
    </message>
    <message>
        <source>Cannot write %1 &quot;%2&quot;: %3</source>
        <translation>%1 &quot;%2&quot; に書き込めません：%3</translation>
    </message>
    <message>
        <source>Cannot read %1 &quot;%2&quot;: %3</source>
        <translation>%1 &quot;%2&quot; を読み込めません：%3</translation>
    </message>
    <message>
        <source>No file name is given</source>
        <translation>ファイル名がありません</translation>
    </message>
    <message>
        <source>Line %1 of %2 &quot;%3&quot; is too long: only its first %4 bytes were read</source>
        <translation>%2 &quot;%3&quot; の %1 行目が長すぎます：先頭の %4 バイトだけを読み込みました</translation>
    </message>
    <message>
        <source>, and the same for %1 more lines</source>
        <translation>。ほかに %1 行も同じです</translation>
    </message>
    <message>
        <source>Cannot write bookmark file: no file name is given</source>
        <translation>ブックマークファイルを書き出せません：ファイル名がありません</translation>
    </message>
    <message>
        <source>Cannot write bookmark file &quot;%1&quot;: %2</source>
        <translation>ブックマークファイル &quot;%1&quot; を書き出せません：%2</translation>
    </message>
    <message>
        <source>No item entry file is named for this environment</source>
        <translation>この環境にはカテゴリファイルが指定されていません</translation>
    </message>
    <message>
        <source>, %1 conflict kept both</source>
        <translation>、競合 %1 件は両方を残しました</translation>
    </message>
    <message>
        <source>, %1 conflict (%2 kept both)</source>
        <translation>、競合 %1 件（%2 件は両方を残しました）</translation>
    </message>
    <message>
        <source>it holds more than %1 slots, the most FELDO ZORVAL can number</source>
        <translation>FELDO ZORVAL が扱える最大の %1 スロットを超えています</translation>
    </message>
    <message>
        <source>another copy of FELDO ZORVAL uses it</source>
        <translation>別に起動している FELDO ZORVAL が使用中のため</translation>
    </message>
    <message>
        <source>no slots to write</source>
        <translation>書き込むスロットがありません</translation>
    </message>
    <message>
        <source>FELDO ZORVAL numbers at most %1 slots</source>
        <translation>FELDO ZORVAL が扱えるのは %1 スロットまでです</translation>
    </message>
    <message>
        <source>it has another name (a hard link)</source>
        <translation>別の名前（ハードリンク）があります</translation>
    </message>
    <message>
        <source>another file of that name appeared</source>
        <translation>同じ名前の別のファイルができています</translation>
    </message>
    <message>
        <source>no data file is open</source>
        <translation>データファイルが開かれていません</translation>
    </message>
    <message>
        <source>the data file is shorter than the journal says</source>
        <translation>データファイルがジャーナルの記録より短くなっています</translation>
    </message>
    <message>
        <source>it is %1 bytes long instead of %2</source>
        <translation>長さが %2 バイトではなく %1 バイトです</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 はシンボリックリンクです</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 はフォルダではありません</translation>
    </message>
    <message>
        <source>No data file is named for this environment</source>
        <translation>この環境にはデータファイルが指定されていません</translation>
    </message>
    <message>
        <source>Cannot open data file %1: %2</source>
        <translation>データファイル %1 を開けません：%2</translation>
    </message>
    <message>
        <source>Data file %1 cannot be written: %2; it is open read-only</source>
        <translation>データファイル %1 に書き込めません：%2。読み取り専用で開きました</translation>
    </message>
    <message>
        <source>Cannot read slot %1 of data file %2: it has %3 slots</source>
        <translation>データファイル %2 のスロット %1 を読み込めません：スロット数は %3 です</translation>
    </message>
    <message>
        <source>No data file is open; nothing was written</source>
        <translation>データファイルが開かれていないため、何も書き込んでいません</translation>
    </message>
    <message>
        <source>Data file %1 is open read-only because %2; nothing was written</source>
        <translation>データファイル %1 は%2読み取り専用で開かれています。何も書き込んでいません</translation>
    </message>
    <message>
        <source>Data file %1 was removed or replaced by another program; nothing was written.</source>
        <translation>データファイル %1 は別のプログラムによって削除されたか置き換えられたため、何も書き込んでいません。</translation>
    </message>
    <message>
        <source>Cannot write data file %1: %2</source>
        <translation>データファイル %1 に書き込めません：%2</translation>
    </message>
    <message>
        <source>Cannot write data file %1: %2; nothing was written</source>
        <translation>データファイル %1 に書き込めません：%2。何も書き込んでいません</translation>
    </message>
    <message>
        <source>Cannot write data file %1: %2; the file could not be put back as it was</source>
        <translation>データファイル %1 に書き込めません：%2。ファイルを元に戻せませんでした</translation>
    </message>
    <message>
        <source>; slot %1 may hold part of the new record</source>
        <translation>。スロット %1 に新しいレコードの一部が書き込まれているかもしれません</translation>
    </message>
    <message>
        <source>Cannot write slot %1 of data file %2: %3 bytes are not a slot; nothing was written</source>
        <translation>データファイル %2 のスロット %1 に書き込めません：%3 バイトはスロットの大きさではありません。何も書き込んでいません</translation>
    </message>
    <message>
        <source>Cannot write slot %1 of data file %2: FELDO ZORVAL numbers at most %3 slots; nothing was written</source>
        <translation>データファイル %2 のスロット %1 に書き込めません：FELDO ZORVAL が扱えるのは %3 スロットまでです。何も書き込んでいません</translation>
    </message>
    <message>
        <source>Cannot write slot %1 of data file %2: it has %3 slots; nothing was written</source>
        <translation>データファイル %2 のスロット %1 に書き込めません：スロット数は %3 です。何も書き込んでいません</translation>
    </message>
    <message>
        <source>Cannot write slot %1 of data file %2</source>
        <translation>データファイル %2 のスロット %1 に書き込めません</translation>
    </message>
    <message>
        <source>Cannot open the journal %1: %2</source>
        <translation>ジャーナル %1 を開けません：%2</translation>
    </message>
    <message>
        <source>Cannot write the journal %1: %2</source>
        <translation>ジャーナル %1 に書き込めません：%2</translation>
    </message>
    <message>
        <source>Cannot write the journal %1 again: %2; it stays as it is</source>
        <translation>ジャーナル %1 を書き直せません：%2。今のままにしておきます</translation>
    </message>
    <message>
        <source>No journal is open</source>
        <translation>ジャーナルが開かれていません</translation>
    </message>
    <message>
        <source>Cannot set the journal %1 aside: %2</source>
        <translation>ジャーナル %1 を別にしておけません：%2</translation>
    </message>
    <message>
        <source>%1; records cannot be written until it can be</source>
        <translation>%1。開けるようになるまでレコードは書き込めません</translation>
    </message>
    <message>
        <source>No data file is open for writing</source>
        <translation>書き込み用に開かれたデータファイルがありません</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 に書き込めません：%2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 を読み込めません：%2</translation>
    </message>
    <message>
        <source>Cannot back up %1 to %2: %3</source>
        <translation>%1 を %2 にバックアップできません：%3</translation>
    </message>
    <message>
        <source>Cannot remove the old backup %1: %2</source>
        <translation>古いバックアップ %1 を削除できません：%2</translation>
    </message>
    <message>
        <source>%1. Today&apos;s backup was not made; the record is written all the same, and this is not told again today.</source>
        <translation>%1。今日のバックアップは作成されませんでした。レコードはそのまま書き込みます。今日はこのことをもう知らせません。</translation>
    </message>
    <message>
        <source>TITLE</source>
        <translation>タイトル</translation>
    </message>
    <message>
        <source>CATEGORY %1</source>
        <translation>カテゴリ %1</translation>
    </message>
    <message>
        <source>CURRENT ENVIRONMENT</source>
        <translation>現在の環境</translation>
    </message>
    <message>
        <source>ENVIRONMENT %1 ITEM FILE</source>
        <translation>環境 %1 のカテゴリファイル</translation>
    </message>
    <message>
        <source>ENVIRONMENT %1 DATA FILE</source>
        <translation>環境 %1 のデータファイル</translation>
    </message>
    <message>
        <source>%1 is not merged line by line, so that no line is cut: %2</source>
        <translation>行が切れないよう、%1 は行ごとのマージをしません：%2</translation>
    </message>
    <message>
        <source>%1 has changed since the merge was shown; it was not merged. Open MERGE again.</source>
        <translation>マージを表示した後で %1 が変更されたため、マージしませんでした。もう一度 MERGE を開いてください。</translation>
    </message>
    <message>
        <source>%1: %2 line from the other copy</source>
        <translation>%1：別のコピーから %2 行</translation>
    </message>
    <message>
        <source>%1: %2 lines from the other copy</source>
        <translation>%1：別のコピーから %2 行</translation>
    </message>
    <message>
        <source>, %1 differing line kept from this list</source>
        <translation>、異なる %1 行はこの一覧のものを残しました</translation>
    </message>
    <message>
        <source>, %1 differing lines kept from this list</source>
        <translation>、異なる %1 行はこの一覧のものを残しました</translation>
    </message>
    <message>
        <source>%1: %2 line to choose</source>
        <translation>%1：選ぶ行 %2 行</translation>
    </message>
    <message>
        <source>%1: %2 lines to choose</source>
        <translation>%1：選ぶ行 %2 行</translation>
    </message>
    <message>
        <source>, %1 line empty here taken from the other copy</source>
        <translation>、この一覧で空の %1 行は別のコピーから取り込みます</translation>
    </message>
    <message>
        <source>, %1 lines empty here taken from the other copy</source>
        <translation>、この一覧で空の %1 行は別のコピーから取り込みます</translation>
    </message>
    <message>
        <source>Lines of the other copies of the category and environment files: %1. Enter keeps this list&apos;s line wherever the two differ.</source>
        <translation>カテゴリファイルと環境ファイルの別のコピーの行：%1。Enter キーを押すと、異なる行はこの一覧のものを残します。</translation>
    </message>
    <message>
        <source>; </source>
        <comment>between the files of the line merge</comment>
        <translation>；</translation>
    </message>
    <message>
        <source>The program has %1 open; merge in its MERGE window (FILE MERGE FILE…)</source>
        <translation>プログラムが %1 を開いています。プログラムの MERGE ウィンドウ（FILE の MERGE FILE…）でマージしてください</translation>
    </message>
    <message>
        <source>%1 conflict; nothing was written. Give --keep-both to keep both entries of each, as Enter does in MERGE</source>
        <translation>競合が %1 件あるため、何も書き込んでいません。MERGE で Enter キーを押したときのように各競合の両方のエントリを残すには --keep-both を指定してください</translation>
    </message>
    <message>
        <source>%1 conflicts; nothing was written. Give --keep-both to keep both entries of each, as Enter does in MERGE</source>
        <translation>競合が %1 件あるため、何も書き込んでいません。MERGE で Enter キーを押したときのように各競合の両方のエントリを残すには --keep-both を指定してください</translation>
    </message>
    <message numerus="yes">
        <source>%1 of %2 entries so far, still searching...</source>
        <translation>
            <numerusform>%2 件中 %1 件（検索中…）</numerusform>
        </translation>
    </message>
    <message>
        <source>its entries cannot be read back from their temporary file: %1</source>
        <translation>一時ファイルから項目を読み戻せません: %1</translation>
    </message>
</context>
<context>
    <name>Opening</name>
    <message>
        <source>START</source>
        <translation>開始</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>キャンセル</translation>
    </message>
</context>
</TS>
