<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>CaptureFile</name>
    <message>
        <source>the folder cannot be made</source>
        <translation>無法建立資料夾</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>不明的錯誤</translation>
    </message>
    <message>
        <source>the file or its folder was removed</source>
        <translation>檔案或其資料夾已被移除</translation>
    </message>
</context>
<context>
    <name>CloseQuestion</name>
    <message>
        <source>Close Tarnwick</source>
        <translation>關閉 Tarnwick</translation>
    </message>
    <message>
        <source>The markers and rules are not saved, and a capture file is being written. Closing loses the settings and ends the capture.</source>
        <translation>標記與規則尚未儲存，且擷取檔正在寫入。關閉將失去這些設定並結束擷取。</translation>
    </message>
    <message>
        <source>The markers and rules are not saved. Closing loses them.</source>
        <translation>標記與規則尚未儲存。關閉將失去它們。</translation>
    </message>
    <message>
        <source>A capture file is being written. Closing ends the capture.</source>
        <translation>擷取檔正在寫入。關閉將結束擷取。</translation>
    </message>
    <message>
        <source>&amp;Save settings</source>
        <translation>儲存設定(&amp;S)</translation>
    </message>
    <message>
        <source>Close &amp;without saving</source>
        <translation>不儲存就關閉(&amp;W)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>CodePageSelections</name>
    <message>
        <source>%1 (%2) once</source>
        <translation>%1（%2）一次</translation>
    </message>
    <message>
        <source>%1 (%2) %3 times</source>
        <translation>%1（%2）%3 次</translation>
    </message>
    <message>
        <source>once</source>
        <translation>一次</translation>
    </message>
    <message>
        <source>%1 times</source>
        <translation>%1 次</translation>
    </message>
    <message>
        <source>The stream selects the code tables %1.</source>
        <translation>資料流選用的字碼表：%1。</translation>
    </message>
    <message>
        <source>It switches from one to another %1, first at byte %2.</source>
        <translation>它在字碼表之間切換 %1，第一次在位元組 %2。</translation>
    </message>
    <message>
        <source>It selects the %1 character set (%2) %3.</source>
        <translation>它選用 %1 字元集（%2）%3。</translation>
    </message>
    <message>
        <source>It turns kanji mode on (%1) %2.</source>
        <translation>它開啟漢字模式（%1）%2。</translation>
    </message>
    <message>
        <source>It turns %1 kanji mode on (%2) %3.</source>
        <translation>它開啟 %1 漢字模式（%2）%3。</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>多餘的引數「%1」</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>選項「%1」需要一個值</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>不明的選項「%1」</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>請執行「%1 --help」以取得更多資訊。</translation>
    </message>
    <message>
        <source>the settings could not be loaded from %1: %2</source>
        <translation>無法從 %1 載入設定：%2</translation>
    </message>
    <message>
        <source>Qt&apos;s standard options:</source>
        <translation>Qt 的標準選項：</translation>
    </message>
    <message>
        <source>Usage: %1 [OPTION]...
Checks that a Transaction Device sends its transactions in a form the Velmo
Kestrix server can show: connect it by serial port or TCP and follow the
wizard.

  -h, --help       show this help and exit
      --help-all   show this help with Qt&apos;s standard options and exit
      --log FILE   also write a trace (connections, retries, read sizes,
                   memory-cap drops, marker problems) to FILE
  -v, --version    show the version and exit
  --settings FILE  start with the settings saved in FILE; with a
                   connection in it, connect and show the received data
  --connect tcp:ADDRESS:PORT
  --connect serial:PORT[:BAUD[:8N1[:FLOW]]]
                   connect to the device there at start and show the
                   received data (FLOW: none, rtscts or xonxoff; the
                   defaults are 9600 8N1 none); given with --settings,
                   it takes the place of the file&apos;s connection

Qt&apos;s standard options (such as -platform, -display, -style, -reverse) are
accepted as well. The window needs a graphical session (X11 or Wayland).

Exit status: 0 when the wizard ends normally, 1 when it cannot start,
2 for a wrong command line or a settings file that cannot be read.
</source>
        <translation>用法：%1 [選項]...
檢查交易裝置送出的交易是否為 Velmo Kestrix 伺服器可以顯示的格式：
以序列埠或 TCP 連接裝置，然後依照精靈的步驟進行。

  -h, --help       顯示這份說明後結束
      --help-all   顯示這份說明與 Qt 的標準選項後結束
      --log 檔案   另將追蹤記錄（連線、重試、讀取大小、記憶體上限捨棄的資料、
                   標記的問題）寫入「檔案」
  -v, --version    顯示版本後結束
  --settings 檔案  以「檔案」中儲存的設定啟動；檔案中有連線時，
                   直接連線並顯示收到的資料
  --connect tcp:位址:連接埠
  --connect serial:連接埠[:鮑率[:8N1[:流量控制]]]
                   啟動時連線到該裝置並顯示收到的資料（流量控制：
                   none、rtscts 或 xonxoff；預設為 9600 8N1 none）；
                   與 --settings 一起使用時，取代檔案中的連線

也接受 Qt 的標準選項（例如 -platform、-display、-style、-reverse）。
視窗需要圖形工作階段（X11 或 Wayland）。

結束狀態：精靈正常結束時為 0，無法啟動時為 1，命令列錯誤或設定檔
無法讀取時為 2。
</translation>
    </message>
</context>
<context>
    <name>ConfirmPage</name>
    <message>
        <source>Final Confirmation</source>
        <translation>最後確認</translation>
    </message>
    <message>
        <source>Is this the format you would like to on-screen display?</source>
        <translation>這是您希望在螢幕上顯示的格式嗎？</translation>
    </message>
    <message>
        <source>No transaction has been cut yet</source>
        <translation>尚未切出任何交易</translation>
    </message>
</context>
<context>
    <name>CongratsPage</name>
    <message>
        <source>Congratulations</source>
        <translation>恭喜</translation>
    </message>
    <message>
        <source>Your Transaction Device is compatible with Velmo Kestrix.</source>
        <translation>您的交易裝置與 Velmo Kestrix 相容。</translation>
    </message>
    <message>
        <source>Enter these settings on the Velmo Kestrix server. Copy them or save them to a file to take them along.</source>
        <translation>請在 Velmo Kestrix 伺服器上輸入這些設定。可以複製，或存成檔案帶著走。</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Save…</source>
        <translation>儲存…</translation>
    </message>
    <message>
        <source>Settings summary</source>
        <translation>設定摘要</translation>
    </message>
    <message>
        <source>The confirmed connection, encoding, markers and rules, one per line</source>
        <translation>已確認的連線、編碼、標記與規則，每行一項</translation>
    </message>
    <message>
        <source>Copy the settings to the clipboard (%1)</source>
        <translation>將設定複製到剪貼簿（%1）</translation>
    </message>
    <message>
        <source>Save the settings to a file (%1)</source>
        <translation>將設定儲存為檔案（%1）</translation>
    </message>
</context>
<context>
    <name>ConnectionSettings</name>
    <message>
        <source>a TCP connection is tcp:ADDRESS:PORT</source>
        <translation>TCP 連線的寫法是 tcp:位址:連接埠</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IPv4 address of four numbers from 0 to 255</source>
        <translation>「%1」不是由四個 0 到 255 的數字組成的 IPv4 位址</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a port from 1 to 65535</source>
        <translation>「%1」不是 1 到 65535 之間的連接埠</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a frame such as 8N1 (data bits 5 to 8, parity N, O, E, M or S, stop bits 1 or 2)</source>
        <translation>「%1」不是像 8N1 這樣的資料格式（資料位元 5 到 8，同位檢查 N、O、E、M 或 S，停止位元 1 或 2）</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not one of the baud rates offered (300 to 115200)</source>
        <translation>「%1」不是可選的鮑率之一（300 到 115200）</translation>
    </message>
    <message>
        <source>a serial connection is serial:PORT[:BAUD[:8N1]]</source>
        <translation>序列連線的寫法是 serial:連接埠[:鮑率[:8N1]]</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is neither tcp:ADDRESS:PORT nor serial:PORT[:BAUD[:8N1]]</source>
        <translation>「%1」既不是 tcp:位址:連接埠，也不是 serial:連接埠[:鮑率[:8N1]]</translation>
    </message>
    <message>
        <source>the TCP address or port is not valid</source>
        <translation>TCP 位址或連接埠無效</translation>
    </message>
    <message>
        <source>the serial port or its line settings are not valid</source>
        <translation>序列埠或其線路設定無效</translation>
    </message>
    <message>
        <source>the connection type &quot;%1&quot; is not known</source>
        <translation>不認得連線類型「%1」</translation>
    </message>
</context>
<context>
    <name>ConnectionStateLine</name>
    <message>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>%1; %2. %3</source>
        <translation>%1；%2。%3</translation>
    </message>
    <message>
        <source>Memory ran out: the %1 bytes kept were dropped and the views emptied; receiving goes on.</source>
        <translation>記憶體不足：已保留的 %1 個位元組已捨棄，畫面已清空；接收仍繼續。</translation>
    </message>
    <message>
        <source>%1 (%2 times)</source>
        <translation>%1（%2 次）</translation>
    </message>
</context>
<context>
    <name>ConnectionStatus</name>
    <message>
        <source>Connection refused</source>
        <translation>連線被拒絕</translation>
    </message>
    <message>
        <source>Host not found</source>
        <translation>找不到主機</translation>
    </message>
    <message>
        <source>No answer</source>
        <translation>沒有回應</translation>
    </message>
    <message>
        <source>Connection failed</source>
        <translation>連線失敗</translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation>正在連線到 %1</translation>
    </message>
    <message>
        <source>Connected to %1</source>
        <translation>已連線到 %1</translation>
    </message>
    <message>
        <source>%1; trying again every second (%2)</source>
        <translation>%1；每秒重試一次（%2）</translation>
    </message>
    <message>
        <source>try</source>
        <translation>次</translation>
    </message>
    <message>
        <source>tries</source>
        <translation>次</translation>
    </message>
    <message>
        <source>Connection lost; reconnecting</source>
        <translation>連線中斷；正在重新連線</translation>
    </message>
    <message>
        <source>Port lost; trying to open it again</source>
        <translation>連接埠中斷；正在嘗試重新開啟</translation>
    </message>
    <message>
        <source>Pseudo-terminal closed; choose the port again</source>
        <translation>虛擬終端已關閉；請重新選擇連接埠</translation>
    </message>
    <message>
        <source>byte</source>
        <translation>位元組</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>位元組</translation>
    </message>
    <message>
        <source>Connecting to %1; no answer yet</source>
        <translation>正在連線到 %1；尚無回應</translation>
    </message>
    <message>
        <source>Connected, but 0 bytes received</source>
        <translation>已連線，但收到 0 位元組</translation>
    </message>
    <message>
        <source>Connected to %1; %2 received</source>
        <translation>已連線到 %1；收到 %2</translation>
    </message>
    <message>
        <source>Connection to %1 refused %2</source>
        <translation>連線到 %1 被拒絕 %2</translation>
    </message>
    <message>
        <source>time</source>
        <translation>次</translation>
    </message>
    <message>
        <source>times</source>
        <translation>次</translation>
    </message>
    <message>
        <source>Connection to %1 failed %2 (%3)</source>
        <translation>連線到 %1 失敗 %2（%3）</translation>
    </message>
    <message>
        <source>Connection to %1 lost; reconnecting (%2 received)</source>
        <translation>到 %1 的連線中斷；正在重新連線（已收到 %2）</translation>
    </message>
    <message>
        <source>%1 open at %2, but 0 bytes received</source>
        <translation>%1 已以 %2 開啟，但收到 0 位元組</translation>
    </message>
    <message>
        <source>%1 open at %2; %3 received</source>
        <translation>%1 已以 %2 開啟；收到 %3</translation>
    </message>
    <message>
        <source>%1 lost; trying to open it again</source>
        <translation>%1 中斷；正在嘗試重新開啟</translation>
    </message>
    <message>
        <source>%1 closed; choose the port again</source>
        <translation>%1 已關閉；請重新選擇連接埠</translation>
    </message>
    <message>
        <source>Not answering</source>
        <translation>沒有回應</translation>
    </message>
    <message>
        <source>Not answering; trying again</source>
        <translation>沒有回應；正在重試</translation>
    </message>
    <message>
        <source>Connection to %1 not answering; trying again (%2)</source>
        <translation>到 %1 的連線沒有回應；正在重試（%2）</translation>
    </message>
</context>
<context>
    <name>DataDefinitionPage</name>
    <message>
        <source>Data Definition</source>
        <translation>資料定義</translation>
    </message>
    <message>
        <source>&amp;Suggest settings…</source>
        <translation>建議設定(&amp;S)…</translation>
    </message>
    <message>
        <source>&amp;Load settings…</source>
        <translation>載入設定(&amp;L)…</translation>
    </message>
    <message>
        <source>Sa&amp;ve settings…</source>
        <translation>儲存設定(&amp;V)…</translation>
    </message>
    <message>
        <source>Save the encoding, markers and rules to a file</source>
        <translation>將編碼、標記與規則儲存到檔案</translation>
    </message>
</context>
<context>
    <name>EncodingRanking</name>
    <message>
        <source>once</source>
        <translation>一次</translation>
    </message>
    <message>
        <source>%1 times</source>
        <translation>%1 次</translation>
    </message>
    <message>
        <source>The stream switches code table %1 (first at byte %2): %3. One encoding cannot show all of it.</source>
        <translation>資料流切換字碼表 %1（第一次在位元組 %2）：%3。單一編碼無法正確顯示全部內容。</translation>
    </message>
    <message>
        <source>The printer is told to use the %1 character set (%2) %3: some ASCII signs such as [ \ ] { | } print as letters there, which no encoding shows.</source>
        <translation>印表機被指示使用 %1 字元集（%2）%3：部分 ASCII 符號（如 [ \ ] { | }）在那裡會印成字母，任何編碼都無法如此顯示。</translation>
    </message>
    <message>
        <source>valid UTF-8</source>
        <translation>有效的 UTF-8</translation>
    </message>
    <message>
        <source>the stream turns kanji mode on (%1)</source>
        <translation>資料流開啟漢字模式（%1）</translation>
    </message>
    <message>
        <source>letters of %1</source>
        <translation>%1 的字母</translation>
    </message>
    <message>
        <source>box drawing read as letters</source>
        <translation>框線被讀成字母</translation>
    </message>
    <message>
        <source>bytes it cannot decode</source>
        <translation>有無法解碼的位元組</translation>
    </message>
    <message>
        <source>control characters in the text</source>
        <translation>文字中有控制字元</translation>
    </message>
    <message>
        <source>letters read as box drawing</source>
        <translation>字母被讀成框線</translation>
    </message>
    <message>
        <source>words of mixed scripts</source>
        <translation>字詞中混雜不同文字系統</translation>
    </message>
    <message>
        <source>full-width letters beside ASCII</source>
        <translation>全形字母緊鄰 ASCII</translation>
    </message>
    <message>
        <source>rare characters</source>
        <translation>罕見字元</translation>
    </message>
    <message>
        <source>symbols inside the text</source>
        <translation>文字中夾雜符號</translation>
    </message>
    <message>
        <source>words of accented letters only</source>
        <translation>字詞全由帶重音的字母組成</translation>
    </message>
    <message>
        <source>capitals inside words</source>
        <translation>字詞中間出現大寫</translation>
    </message>
    <message>
        <source>ideographs without kana</source>
        <translation>只有漢字而沒有假名</translation>
    </message>
    <message>
        <source>reads less like a language than %1</source>
        <translation>比 %1 更不像一種語言</translation>
    </message>
    <message>
        <source>plain ASCII, alike in every encoding</source>
        <translation>純 ASCII，各種編碼顯示皆相同</translation>
    </message>
    <message>
        <source>no sign of a wrong decoding</source>
        <translation>沒有解碼錯誤的跡象</translation>
    </message>
    <message>
        <source>the stream asks for two-byte characters</source>
        <translation>資料流要求雙位元組字元</translation>
    </message>
    <message>
        <source>the stream selects %1</source>
        <translation>資料流選用 %1</translation>
    </message>
    <message>
        <source>The printer is told to use %1 (%2) %3; no offered encoding has that table, so its characters will show wrongly.</source>
        <translation>印表機被指示使用 %1（%2）%3；可選的編碼都沒有這個字碼表，因此其中的字元會顯示錯誤。</translation>
    </message>
    <message>
        <source>%1 as %2</source>
        <translation>%1 顯示為 %2</translation>
    </message>
    <message>
        <source>the offered encodings lack it</source>
        <translation>可選的編碼中沒有它</translation>
    </message>
    <message>
        <source>%1 shows it</source>
        <translation>%1 可以正確顯示</translation>
    </message>
    <message>
        <source>The printer is told to use %1 (%2) %3; %4: %5 shows %6.</source>
        <translation>印表機被指示使用 %1（%2）%3；%4：%5 會把 %6。</translation>
    </message>
    <message>
        <source>The text looks like code page %1, which is not offered: letters such as %2 will show wrongly in every offered encoding.</source>
        <translation>文字看起來是字碼頁 %1，但它不在可選的編碼中：像 %2 這樣的字母在每一種可選編碼中都會顯示錯誤。</translation>
    </message>
    <message>
        <source>Lines of box drawing in CP437, the printers&apos; power-on table, will show as letters in %1.</source>
        <translation>CP437（印表機開機時的字碼表）中的框線在 %1 中會顯示成字母。</translation>
    </message>
    <message>
        <source>The printer is told to print two-byte characters (%1) %2; %3 reads them byte by byte.</source>
        <translation>印表機被指示列印雙位元組字元（%1）%2；%3 卻逐位元組讀取它們。</translation>
    </message>
    <message>
        <source>The printer is told to print %1 kanji (%2) %3; %4 reads them otherwise.</source>
        <translation>印表機被指示列印 %1 漢字（%2）%3；%4 卻以其他方式讀取它們。</translation>
    </message>
    <message>
        <source>%1 reads this text as well as %2, though differently; nothing in the bytes tells them apart: compare a receipt line with the paper.</source>
        <translation>%1 與 %2 讀這段文字一樣通順，但結果不同；位元組本身無法分辨兩者：請拿一行收據與紙本對照。</translation>
    </message>
    <message>
        <source>no text received yet</source>
        <translation>尚未收到文字</translation>
    </message>
    <message>
        <source>the stream selects it (%1, %2)</source>
        <translation>資料流自己選用它（%1，%2）</translation>
    </message>
    <message>
        <source>The printer is told to use %1 (%2) %3; %4 shows its letters but not its graphics: frames drawn with them show as other characters.</source>
        <translation>印表機被指示使用 %1（%2）%3；%4 能顯示其中的字母，卻不能顯示其中的圖形：用它們畫的框線會顯示成其他字元。</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>the power-on table</source>
        <translation>開機時的字碼表</translation>
    </message>
    <message>
        <source>The stream turns kanji mode off (FS .) %1 while the Shift JIS code system is selected (FS C 1), where a Japanese printer still reads two-byte characters: the %2 bytes meant as characters of %3 there print as kanji on the paper too, as SHIFT-JIS shows them. Frames drawn that way need the kanji set&apos;s own box drawing.</source>
        <translation>資料流在選用 Shift JIS 編碼系統（FS C 1）時關閉漢字模式（FS .）%1，而日文印表機在此仍讀取雙位元組字元：其中原本要作為 %3 字元的 %2 個位元組，在紙上也會印成漢字，正如 SHIFT-JIS 所顯示的。用這種方式畫的框線需要使用漢字字集本身的框線字元。</translation>
    </message>
    <message>
        <source>no offered encoding has %1: each of its letters shows as a sign of its own (%2)</source>
        <translation>沒有任何提供的編碼具備 %1：其中每個字母各顯示為一個獨有的符號（%2）</translation>
    </message>
    <message>
        <source>The printer is told to leave kanji mode for block graphics (ESC $ 0) %1: its %2 bytes of block graphics (frames, most often) are in no offered encoding, and %3 shows them as other characters.</source>
        <translation>印表機被指示離開漢字模式改用區塊圖形（ESC $ 0）%1：其中 %2 個位元組的區塊圖形（多半是框線）不在任何提供的編碼中，%3 會把它們顯示成其他字元。</translation>
    </message>
</context>
<context>
    <name>FilterRule</name>
    <message>
        <source>String used as Start of transaction</source>
        <translation>字串作為交易開始</translation>
    </message>
    <message>
        <source>String used as End of transaction</source>
        <translation>字串作為交易結束</translation>
    </message>
    <message>
        <source>String used as Canceled of transaction</source>
        <translation>字串作為交易取消</translation>
    </message>
    <message>
        <source>Regular Expression used as Start of transaction</source>
        <translation>正規表示式作為交易開始</translation>
    </message>
    <message>
        <source>Regular Expression used as End of transaction</source>
        <translation>正規表示式作為交易結束</translation>
    </message>
    <message>
        <source>Regular Expression used as Canceled of transaction</source>
        <translation>正規表示式作為交易取消</translation>
    </message>
    <message>
        <source>Mark as ignored</source>
        <translation>標記為忽略</translation>
    </message>
    <message>
        <source>Mark as linebreak</source>
        <translation>標記為換行</translation>
    </message>
    <message>
        <source>Mark as text(&quot;%1&quot;)</source>
        <translation>標記為文字(&quot;%1&quot;)</translation>
    </message>
</context>
<context>
    <name>FilterRuleTableWidget</name>
    <message>
        <source>Please set up rules to filter raw data.</source>
        <translation>請設定過濾原始資料的規則。</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>動作</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>復原</translation>
    </message>
    <message>
        <source>Bring back the rule just deleted (Ctrl+Z)</source>
        <translation>找回剛刪除的規則（Ctrl+Z）</translation>
    </message>
    <message>
        <source>Add a rule (%1)</source>
        <translation>新增規則（%1）</translation>
    </message>
    <message>
        <source>Add rule</source>
        <translation>新增規則</translation>
    </message>
    <message>
        <source>Rules</source>
        <translation>規則</translation>
    </message>
    <message>
        <source>The Start, End and Canceled markers and the filter rules. Return or F2 edits a cell, Tab goes on, %1 adds a rule, Delete removes the rule of the current row.</source>
        <translation>開始、結束與取消標記以及過濾規則。Return 或 F2 編輯儲存格，Tab 前往下一項，%1 新增規則，Delete 刪除目前這一列的規則。</translation>
    </message>
    <message>
        <source> or </source>
        <translation> 或 </translation>
    </message>
    <message>
        <source>Start marker: %1</source>
        <translation>開始標記：%1</translation>
    </message>
    <message>
        <source>End marker: %1</source>
        <translation>結束標記：%1</translation>
    </message>
    <message>
        <source>Canceled marker: %1</source>
        <translation>取消標記：%1</translation>
    </message>
    <message>
        <source>Start marker found nothing in %1</source>
        <translation>開始標記在 %1 中找不到任何內容</translation>
    </message>
    <message>
        <source>End marker found nothing in %1</source>
        <translation>結束標記在 %1 中找不到任何內容</translation>
    </message>
    <message>
        <source>Canceled marker found nothing in %1</source>
        <translation>取消標記在 %1 中找不到任何內容</translation>
    </message>
    <message>
        <source>byte</source>
        <translation>位元組</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>位元組</translation>
    </message>
</context>
<context>
    <name>FilteredDataPanel</name>
    <message>
        <source>Filtered data</source>
        <translation>過濾後資料</translation>
    </message>
    <message>
        <source>No transaction has been cut yet.</source>
        <translation>尚未切出任何交易。</translation>
    </message>
    <message>
        <source>Filtered data (earlier data discarded)</source>
        <translation>過濾後資料（較早的資料已捨棄）</translation>
    </message>
    <message>
        <source>The oldest %1 bytes received are no longer kept.</source>
        <translation>最早收到的 %1 位元組已不再保留。</translation>
    </message>
    <message>
        <source>One transaction as the on-screen display shows it. Page Up and Page Down step, Home and End go to the first and the last.</source>
        <translation>螢幕顯示所呈現的一筆交易。Page Up 與 Page Down 逐筆切換，Home 與 End 前往第一筆與最後一筆。</translation>
    </message>
    <message>
        <source>The transaction shown and how many there are</source>
        <translation>顯示中的交易與交易總數</translation>
    </message>
    <message>
        <source>Previous transaction (Page Up, Alt+Up)</source>
        <translation>上一筆交易（Page Up、Alt+Up）</translation>
    </message>
    <message>
        <source>Previous transaction</source>
        <translation>上一筆交易</translation>
    </message>
    <message>
        <source>Next transaction (Page Down, Alt+Down)</source>
        <translation>下一筆交易（Page Down、Alt+Down）</translation>
    </message>
    <message>
        <source>Next transaction</source>
        <translation>下一筆交易</translation>
    </message>
    <message>
        <source>%1 canceled</source>
        <translation>%1 已取消</translation>
    </message>
    <message>
        <source>Transaction counts</source>
        <translation>交易數量</translation>
    </message>
    <message>
        <source>When the transaction arrived
First byte: %1
Last byte: %2</source>
        <translation>交易收到的時間
第一個位元組：%1
最後一個位元組：%2</translation>
    </message>
    <message>
        <source>%1–%2 (%3 s)</source>
        <translation>%1–%2（%3 秒）</translation>
    </message>
    <message numerus="yes">
        <source>(%n later)</source>
        <translation>
            <numerusform>（之後還有 %n 筆）</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Find</source>
        <translation>尋找</translation>
    </message>
    <message>
        <source>Match case</source>
        <translation>大小寫須相符</translation>
    </message>
    <message>
        <source>Regular expression</source>
        <translation>正規表示式</translation>
    </message>
    <message>
        <source>Previous match (Shift+Enter)</source>
        <translation>上一個相符處 (Shift+Enter)</translation>
    </message>
    <message>
        <source>Previous match</source>
        <translation>上一個相符處</translation>
    </message>
    <message>
        <source>Next match (Enter)</source>
        <translation>下一個相符處 (Enter)</translation>
    </message>
    <message>
        <source>Next match</source>
        <translation>下一個相符處</translation>
    </message>
    <message>
        <source>Close (Escape)</source>
        <translation>關閉 (Escape)</translation>
    </message>
    <message>
        <source>Close the find bar</source>
        <translation>關閉尋找列</translation>
    </message>
    <message>
        <source>Not an expression: %1</source>
        <translation>不是有效的表示式：%1</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>沒有相符處</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>第 %1 個，共 %2 個</translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation>搜尋中…</translation>
    </message>
    <message>
        <source>%1 of ≥ %2…</source>
        <translation>第 %1 個，至少 %2 個…</translation>
    </message>
    <message>
        <source>(matching limit hit on %1 lines; the count may be short)</source>
        <translation>（有 %1 行達到比對上限；數目可能偏少）</translation>
    </message>
</context>
<context>
    <name>InputFile</name>
    <message>
        <source>it is larger than %1 MB, more than is read here</source>
        <translation>檔案大於 %1 MB，超過此處可讀取的大小</translation>
    </message>
    <message>
        <source>it is not a regular file (but a folder, a device or a pipe)</source>
        <translation>這不是一般檔案（而是資料夾、裝置或管道）</translation>
    </message>
</context>
<context>
    <name>LimitedPattern</name>
    <message>
        <source>starts with the setting %1, which is not allowed: the program sets the engine&apos;s limits itself</source>
        <translation>以設定 %1 開頭，不允許：程式自行設定比對引擎的限制</translation>
    </message>
    <message>
        <source>%1 at offset %2</source>
        <translation>%1，位於位移 %2</translation>
    </message>
    <message>
        <source>needs more memory than one search may take (%1 MB)</source>
        <translation>所需記憶體超過單次搜尋的上限（%1 MB）</translation>
    </message>
</context>
<context>
    <name>LiveTextView</name>
    <message>
        <source>Earlier data were discarded: the oldest %1 bytes received are no longer kept.</source>
        <translation>較早的資料已捨棄：最早收到的 %1 位元組已不再保留。</translation>
    </message>
</context>
<context>
    <name>NoDataPage</name>
    <message>
        <source>Receive No Data</source>
        <translation>沒有收到資料</translation>
    </message>
    <message>
        <source>There are few possible reasons that may cause receiving no raw data.

COM port:

	1. Wrong connection type is selected.
	2. The serial port is not connected properly.
	3. The serial port settings are wrong.

TCP Connection:

	1. Wrong connection type is selected.
	2. The Transaction Device you are using may not have the ability to serve as a TCP server.
	3. The IP address or Port you typed is wrong.
	4. You may choose the wrong encoding method.
</source>
        <translation>收不到原始資料可能有以下幾個原因。

COM 連接埠：

	1. 選錯了連線類型。
	2. 序列埠沒有正確連接。
	3. 序列埠的設定錯誤。

TCP 連線：

	1. 選錯了連線類型。
	2. 您使用的交易裝置可能無法作為 TCP 伺服器。
	3. 您輸入的 IP 位址或連接埠錯誤。
	4. 您可能選錯了編碼方式。
</translation>
    </message>
</context>
<context>
    <name>PrinterCommands</name>
    <message>
        <source>unknown command</source>
        <translation>不明的指令</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Copyright (C) %1 Velmo Kestrix. All rights reserved.</source>
        <translation>Copyright (C) %1 Velmo Kestrix. 版權所有。</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>版本</translation>
    </message>
</context>
<context>
    <name>RawDataPanel</name>
    <message>
        <source>Raw data</source>
        <translation>原始資料</translation>
    </message>
    <message>
        <source>The received text with control characters by name and the shown transaction&apos;s markers in bold. Page Up and Page Down step through the transactions.</source>
        <translation>收到的文字，控制字元以名稱顯示，顯示中交易的標記以粗體標示。Page Up 與 Page Down 逐筆切換交易。</translation>
    </message>
</context>
<context>
    <name>ReceivedDataMenu</name>
    <message>
        <source>Save Received Data</source>
        <translation>儲存收到的資料</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>複製</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>Save Received Data…</source>
        <translation>儲存收到的資料…</translation>
    </message>
    <message>
        <source>Captures (*.bin);;All files (*)</source>
        <translation>擷取檔 (*.bin);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>%1 holds the last %2 bytes received. The %3 bytes received before them had already been discarded to limit memory use and are not in the file.</source>
        <translation>%1 存有最後收到的 %2 位元組。在此之前收到的 %3 位元組為了限制記憶體用量已被捨棄，不在檔案中。</translation>
    </message>
    <message>
        <source>The arrival times could not be saved beside the capture: %1</source>
        <translation>無法在擷取檔旁儲存收到時間：%1</translation>
    </message>
    <message>
        <source>Show Bytes</source>
        <translation>顯示位元組</translation>
    </message>
</context>
<context>
    <name>RetrieveDataPage</name>
    <message>
        <source>Receive Raw Data</source>
        <translation>接收原始資料</translation>
    </message>
    <message>
        <source>Please do at least one transaction on your Transaction Device. The transaction data will be display in the Raw data area.</source>
        <translation>請在您的交易裝置上至少進行一筆交易。交易資料會顯示在原始資料區。</translation>
    </message>
    <message>
        <source>Encoding:</source>
        <translation>編碼：</translation>
    </message>
    <message>
        <source>Keep a capture file</source>
        <translation>保留擷取檔</translation>
    </message>
    <message>
        <source>Folder for Capture Files</source>
        <translation>擷取檔的資料夾</translation>
    </message>
    <message>
        <source>The capture file %1 cannot be written: %2. Receiving goes on.</source>
        <translation>無法寫入擷取檔 %1：%2。接收仍會繼續。</translation>
    </message>
    <message>
        <source>Capturing to %1</source>
        <translation>正在擷取到 %1</translation>
    </message>
    <message>
        <source>A new capture file starts in %1 with each connection.</source>
        <translation>每次連線都會在 %1 建立新的擷取檔。</translation>
    </message>
    <message>
        <source>Capture kept in %1</source>
        <translation>擷取已保存在 %1</translation>
    </message>
    <message>
        <source>Capture files go to %1</source>
        <translation>擷取檔會存到 %1</translation>
    </message>
    <message>
        <source>Raw data</source>
        <translation>原始資料</translation>
    </message>
    <message>
        <source>The text received from the device, as decoded</source>
        <translation>從裝置收到並已解碼的文字</translation>
    </message>
    <message>
        <source>How the received bytes are decoded; the raw data follow the choice at once</source>
        <translation>收到的位元組如何解碼；原始資料會立即依選擇更新</translation>
    </message>
    <message>
        <source>The state of the connection to the device</source>
        <translation>與裝置的連線狀態</translation>
    </message>
    <message>
        <source>&amp;Suggest settings…</source>
        <translation>建議設定(&amp;S)…</translation>
    </message>
    <message>
        <source>Propose the encoding, markers and rules from the bytes received</source>
        <translation>依收到的位元組建議編碼、標記與規則</translation>
    </message>
    <message>
        <source>Fold&amp;er…</source>
        <translation>資料夾(&amp;E)…</translation>
    </message>
    <message>
        <source>Choose the folder for capture files</source>
        <translation>選擇擷取檔的資料夾</translation>
    </message>
    <message>
        <source>Capturing to %1, but the disk is not keeping up: %2 bytes received are not in the file. Receiving goes on.</source>
        <translation>正在擷取至 %1，但磁碟跟不上：已接收的 %2 個位元組未寫入檔案。接收仍繼續。</translation>
    </message>
    <message>
        <source>Capture kept in %1; %2 bytes received while the disk was behind are not in it.</source>
        <translation>擷取已保存於 %1；磁碟落後期間接收的 %2 個位元組不在其中。</translation>
    </message>
</context>
<context>
    <name>SaveToFile</name>
    <message>
        <source>Could not save %1:
%2

The file was not written.</source>
        <translation>無法儲存 %1：
%2

檔案沒有寫入。</translation>
    </message>
</context>
<context>
    <name>SerialInfoPage</name>
    <message>
        <source>%1 was not found</source>
        <translation>找不到 %1</translation>
    </message>
    <message>
        <source>No permission to open %1</source>
        <translation>沒有開啟 %1 的權限</translation>
    </message>
    <message>
        <source>%1 is in use by another program</source>
        <translation>%1 正被其他程式使用</translation>
    </message>
    <message>
        <source>%1 is not a serial port</source>
        <translation>%1 不是序列埠</translation>
    </message>
    <message>
        <source>%1 does not accept the settings %2</source>
        <translation>%1 不接受設定 %2</translation>
    </message>
    <message>
        <source>%1 did not open: %2</source>
        <translation>%1 無法開啟：%2</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>Serial Port:</source>
        <translation>序列埠：</translation>
    </message>
    <message>
        <source>Baud rate:</source>
        <translation>鮑率：</translation>
    </message>
    <message>
        <source>Data bits</source>
        <translation>資料位元</translation>
    </message>
    <message>
        <source>Parity check:</source>
        <translation>同位檢查：</translation>
    </message>
    <message>
        <source>Stop bits:</source>
        <translation>停止位元：</translation>
    </message>
    <message>
        <source>Flow control:</source>
        <translation>流量控制：</translation>
    </message>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>奇數</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>偶數</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>標記</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>空白</translation>
    </message>
    <message>
        <source>None</source>
        <comment>flow control</comment>
        <translation>無</translation>
    </message>
    <message>
        <source>Choose a serial port or type its path</source>
        <translation>請選擇序列埠或輸入其路徑</translation>
    </message>
    <message>
        <source>A listed port or a typed device path. Return goes on and opens it.</source>
        <translation>清單中的連接埠或輸入的裝置路徑。按 Return 繼續並開啟它。</translation>
    </message>
    <message>
        <source>No serial port found; type its path</source>
        <translation>找不到序列埠；請輸入其路徑</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>This is not a Tarnwick settings file (its settings line is missing).</source>
        <translation>這不是 Tarnwick 設定檔（缺少設定行）。</translation>
    </message>
    <message>
        <source>The settings in this file are damaged: %1.</source>
        <translation>此檔案中的設定已損壞：%1。</translation>
    </message>
    <message>
        <source>The %1 marker has the unknown type &quot;%2&quot;.</source>
        <translation>%1 標記的類型「%2」不明。</translation>
    </message>
    <message>
        <source>The %1 marker is neither a marker nor null.</source>
        <translation>%1 標記既不是標記也不是 null。</translation>
    </message>
    <message>
        <source>A rule has the unknown action &quot;%1&quot;.</source>
        <translation>有一條規則的動作「%1」不明。</translation>
    </message>
    <message>
        <source>the connection is neither a connection nor null</source>
        <translation>連線既不是連線也不是 null</translation>
    </message>
    <message>
        <source>The value of &quot;%1&quot; is not a text.</source>
        <translation>「%1」的值不是文字。</translation>
    </message>
    <message>
        <source>The value of &quot;%1&quot; is not a list.</source>
        <translation>「%1」的值不是清單。</translation>
    </message>
    <message>
        <source>The value of &quot;%1&quot; is not a set of keys.</source>
        <translation>「%1」的值不是一組鍵。</translation>
    </message>
</context>
<context>
    <name>SettingsProposal</name>
    <message>
        <source>The text looks encoded twice: %1 text read as ISO-8859-1 and sent as UTF-8. The sender&apos;s settings need mending; no encoding here shows it right.</source>
        <translation>文字看起來被編碼了兩次：%1 文字被當成 ISO-8859-1 讀取後以 UTF-8 送出。需要修正傳送端的設定；這裡沒有任何編碼能正確顯示。</translation>
    </message>
    <message>
        <source>CR LF — line end</source>
        <translation>CR LF — 行尾</translation>
    </message>
    <message>
        <source>CR — line end</source>
        <translation>CR — 行尾</translation>
    </message>
    <message>
        <source>LF — line end</source>
        <translation>LF — 行尾</translation>
    </message>
    <message>
        <source>Start at the repeated header line, End at the repeated footer line</source>
        <translation>開始於重複的頁首行，結束於重複的頁尾行</translation>
    </message>
    <message>
        <source>Start at the printer&apos;s initialisation, End at its cut</source>
        <translation>開始於印表機初始化，結束於切紙</translation>
    </message>
    <message>
        <source>Start at the printer&apos;s initialisation, End at the line that closes every receipt</source>
        <translation>開始於印表機初始化，結束於每張收據的最後一行</translation>
    </message>
    <message>
        <source>End at the printer&apos;s cut, no Start</source>
        <translation>結束於印表機切紙，無開始標記</translation>
    </message>
    <message>
        <source>End at the line that closes every receipt, no Start</source>
        <translation>結束於每張收據的最後一行，無開始標記</translation>
    </message>
    <message>
        <source>Start at the printer&apos;s initialisation, no End</source>
        <translation>開始於印表機初始化，無結束標記</translation>
    </message>
    <message numerus="yes">
        <source>, Canceled at &quot;%1&quot; (%n receipt(s))</source>
        <translation>
            <numerusform>，取消於「%1」（%n 張收據）</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SuggestSettingsDialog</name>
    <message>
        <source>none</source>
        <translation>無</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>「%1」</translation>
    </message>
    <message>
        <source>&quot;%1&quot; (regular expression)</source>
        <translation>「%1」（正規表示式）</translation>
    </message>
    <message>
        <source>Suggest Settings</source>
        <translation>建議設定</translation>
    </message>
    <message>
        <source>Encodings, best first</source>
        <translation>編碼（最佳者在前）</translation>
    </message>
    <message>
        <source>Markers, best first</source>
        <translation>標記（最佳者在前）</translation>
    </message>
    <message>
        <source>Rules</source>
        <translation>規則</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>指令</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>動作</translation>
    </message>
    <message>
        <source>Times</source>
        <translation>次數</translation>
    </message>
    <message>
        <source>What the rules cannot clean</source>
        <translation>規則無法清除的內容</translation>
    </message>
    <message>
        <source>&amp;Use</source>
        <translation>使用(&amp;U)</translation>
    </message>
    <message>
        <source>&amp;Encoding</source>
        <translation>編碼(&amp;E)</translation>
    </message>
    <message>
        <source>&amp;Markers</source>
        <translation>標記(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Rules (unchecked ones are left out)</source>
        <translation>規則(&amp;R)（未勾選者不套用）</translation>
    </message>
    <message>
        <source>What plain rules cannot &amp;clean (the display will show it)</source>
        <translation>一般規則無法清除的內容(&amp;C)（螢幕顯示會呈現）</translation>
    </message>
    <message>
        <source>Nothing has been received yet. Make a transaction on the device; the proposals follow the data as they arrive.</source>
        <translation>尚未收到任何資料。請在裝置上進行一筆交易；建議會隨收到的資料更新。</translation>
    </message>
    <message>
        <source>Proposed from the %1 bytes received so far, in the %2 command set. Choose, then press Use; everything can still be edited.</source>
        <translation>依目前收到的 %1 位元組（%2 指令集）提出建議。選擇後按「使用」；所有內容之後仍可編輯。</translation>
    </message>
    <message>
        <source>Star Line mode</source>
        <translation>Star Line 模式</translation>
    </message>
    <message>
        <source>ESC/POS</source>
        <translation>ESC/POS</translation>
    </message>
    <message>
        <source>Start %1, End %2: %3</source>
        <translation>開始 %1，結束 %2：%3</translation>
    </message>
    <message>
        <source>No printer command suggests a marker yet.</source>
        <translation>目前沒有印表機指令可用來建議標記。</translation>
    </message>
    <message>
        <source>%1: %2 bytes in %3 commands</source>
        <translation>%1：%3 個指令共 %2 位元組</translation>
    </message>
    <message>
        <source>Nothing: the rules clean every command found.</source>
        <translation>沒有：規則已清除找到的所有指令。</translation>
    </message>
    <message>
        <source>%1 = %2 here</source>
        <translation>%1 = %2（此處相同）</translation>
    </message>
    <message>
        <source>%1 (%2%): %3</source>
        <translation>%1（%2%）：%3</translation>
    </message>
    <message>
        <source> — a tie</source>
        <translation> — 不分高下</translation>
    </message>
    <message>
        <source>Start %1, End %2, Canceled %3: %4</source>
        <translation>開始 %1，結束 %2，取消 %3：%4</translation>
    </message>
    <message>
        <source>Reading the %1 bytes received so far%2</source>
        <translation>正在讀取目前收到的 %1 位元組%2</translation>
    </message>
    <message>
        <source>Waits for the proposal from the bytes received.</source>
        <translation>等待依收到的位元組提出的建議。</translation>
    </message>
    <message>
        <source>Waits for the markers and rules for %1.</source>
        <translation>等待 %1 的標記與規則。</translation>
    </message>
    <message>
        <source>Making the markers and rules for %1%2</source>
        <translation>正在產生 %1 的標記與規則%2</translation>
    </message>
    <message>
        <source>(%1%)</source>
        <translation>（%1%）</translation>
    </message>
</context>
<context>
    <name>TcpInfoPage</name>
    <message>
        <source>Information</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>IP address:</source>
        <translation>IP 位址：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>連接埠：</translation>
    </message>
    <message>
        <source>e.g. 192.168.1.20</source>
        <translation>例如 192.168.1.20</translation>
    </message>
    <message>
        <source>e.g. 9100</source>
        <translation>例如 9100</translation>
    </message>
    <message>
        <source>Enter an IPv4 address of four numbers from 0 to 255</source>
        <translation>請輸入由四個 0 到 255 的數字組成的 IPv4 位址</translation>
    </message>
    <message>
        <source>Enter a port from 1 to 65535</source>
        <translation>請輸入 1 到 65535 的連接埠</translation>
    </message>
    <message>
        <source>The IPv4 address of the Transaction Device, four numbers from 0 to 255</source>
        <translation>交易裝置的 IPv4 位址，四個 0 到 255 的數字</translation>
    </message>
    <message>
        <source>The TCP port the Transaction Device serves, from 1 to 65535. Return goes on.</source>
        <translation>交易裝置提供服務的 TCP 連接埠，1 到 65535。按 Return 繼續。</translation>
    </message>
    <message>
        <source>Each of the four numbers is from 0 to 255</source>
        <translation>四個數字都必須在 0 到 255 之間</translation>
    </message>
</context>
<context>
    <name>TransactionCounts</name>
    <message numerus="yes">
        <source>%n complete</source>
        <translation>
            <numerusform>%n 筆完整</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n canceled</source>
        <translation>
            <numerusform>%n 筆取消</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n without Start</source>
        <translation>
            <numerusform>%n 筆無開始</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n open</source>
        <translation>
            <numerusform>%n 筆未結束</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n empty</source>
        <translation>
            <numerusform>%n 筆空白</numerusform>
        </translation>
    </message>
    <message>
        <source>Complete (closed by the End marker): %1
Canceled (closed by the Canceled marker): %2
Without Start (a Start marker is set but did not open it): %3
Open (not closed yet): %4
Empty (nothing between its markers, or nothing the rules leave): %5</source>
        <translation>完整（由結束標記結束）：%1
取消（由取消標記結束）：%2
無開始（已設定開始標記但未由它開始）：%3
未結束（尚未結束）：%4
空白（標記之間沒有內容，或套用規則後不剩任何內容）：%5</translation>
    </message>
</context>
<context>
    <name>TransactionExtraction</name>
    <message>
        <source>matches the empty string: every position becomes a transaction</source>
        <translation>符合空字串：每個位置都會成為一筆交易</translation>
    </message>
    <message>
        <source>more than %1 occurrences; the rest are not searched</source>
        <translation>超過 %1 個出現處；其餘的不再搜尋</translation>
    </message>
    <message>
        <source>hit the matching limit %1 times; the rest are not searched</source>
        <translation>達到比對上限 %1 次；其餘的不再搜尋</translation>
    </message>
    <message>
        <source>hit the matching limit on 1 line, which is skipped</source>
        <translation>有 1 行達到比對上限，已略過該行</translation>
    </message>
    <message>
        <source>hit the matching limit on %1 lines, which are skipped</source>
        <translation>有 %1 行達到比對上限，已略過這些行</translation>
    </message>
    <message>
        <source>a match would need more than %1 characters; %2 stretches of that size are skipped</source>
        <translation>相符內容需要超過 %1 個字元；已略過 %2 段這樣長度的文字</translation>
    </message>
</context>
<context>
    <name>WelcomePage</name>
    <message>
        <source>Welcome</source>
        <translation>歡迎</translation>
    </message>
    <message>
        <source>TCP Connection</source>
        <translation>TCP 連線</translation>
    </message>
    <message>
        <source>COM Port</source>
        <translation>COM 連接埠</translation>
    </message>
    <message>
        <source>Choose how the device is connected.</source>
        <translation>請選擇裝置的連接方式。</translation>
    </message>
    <message>
        <source>The device is reached over the network. Arrow keys choose, Return goes on.</source>
        <translation>透過網路連到裝置。方向鍵選擇，按 Return 繼續。</translation>
    </message>
    <message>
        <source>The device is on a serial port. Arrow keys choose, Return goes on.</source>
        <translation>裝置接在序列埠上。方向鍵選擇，按 Return 繼續。</translation>
    </message>
    <message>
        <source>&amp;Load settings…</source>
        <translation>載入設定(&amp;L)…</translation>
    </message>
    <message>
        <source>Read the encoding, markers and rules from a saved settings file</source>
        <translation>從已儲存的設定檔讀取編碼、標記與規則</translation>
    </message>
    <message>
        <source>Settings loaded: choose the connection and go on.</source>
        <translation>設定已載入：請選擇連線方式後繼續。</translation>
    </message>
    <message>
        <source>Recent settings:</source>
        <translation>最近的設定：</translation>
    </message>
    <message>
        <source>Recent settings files</source>
        <translation>最近的設定檔</translation>
    </message>
    <message>
        <source>Settings files saved or loaded lately, newest first. Return loads one.</source>
        <translation>最近儲存或載入的設定檔，最新的在最前面。按 Return 載入。</translation>
    </message>
    <message>
        <source>Settings loaded with the connection: press Next to connect.</source>
        <translation>設定與連線已載入：按「下一步」即可連線。</translation>
    </message>
</context>
<context>
    <name>Wizard</name>
    <message>
        <source>Help</source>
        <translation>說明</translation>
    </message>
    <message>
        <source>Help (F1)</source>
        <translation>說明（F1）</translation>
    </message>
    <message>
        <source>Opens the help window (F1)</source>
        <translation>開啟說明視窗（F1）</translation>
    </message>
    <message>
        <source>About</source>
        <translation>關於</translation>
    </message>
    <message>
        <source>Shows the version of Tarnwick</source>
        <translation>顯示 Tarnwick 的版本</translation>
    </message>
</context>
<context>
    <name>WizardButtonBar</name>
    <message>
        <source>No Data</source>
        <translation>沒有資料</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一步</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>完成</translation>
    </message>
    <message>
        <source>Nothing arrives: see what to check</source>
        <translation>沒有收到資料：看看要檢查什麼</translation>
    </message>
    <message>
        <source>Go on to the next page</source>
        <translation>前往下一頁</translation>
    </message>
    <message>
        <source>Back to the previous page</source>
        <translation>回到上一頁</translation>
    </message>
    <message>
        <source>Confirm this format</source>
        <translation>確認這個格式</translation>
    </message>
    <message>
        <source>Not this format: back to the data definition</source>
        <translation>不是這個格式：回到資料定義</translation>
    </message>
    <message>
        <source>Close the wizard</source>
        <translation>關閉精靈</translation>
    </message>
    <message>
        <source>(%1 or Return)</source>
        <translation>（%1 或 Return）</translation>
    </message>
    <message>
        <source>(%1)</source>
        <translation>（%1）</translation>
    </message>
</context>
<context>
    <name>WizardSettings</name>
    <message>
        <source>Load Settings</source>
        <translation>載入設定</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>文字檔 (*.txt);;所有檔案 (*)</translation>
    </message>
    <message>
        <source>The encoding %1 is not offered here.</source>
        <translation>這裡沒有提供編碼 %1。</translation>
    </message>
    <message>
        <source>The settings could not be loaded from %1: %2</source>
        <translation>無法從 %1 載入設定：%2</translation>
    </message>
    <message>
        <source>The settings were loaded, but not the connection: %1.</source>
        <translation>設定已載入，但連線沒有載入：%1。</translation>
    </message>
    <message>
        <source>Save Settings</source>
        <translation>儲存設定</translation>
    </message>
</context>
</TS>
