<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>nirvok::Algorithms</name>
    <message>
        <source>Случайные &amp;данные</source>
        <translation>&amp;Random data</translation>
    </message>
    <message>
        <source>1 проход удаления</source>
        <translation>1 pass</translation>
    </message>
    <message>
        <source>в 1 проход</source>
        <translation>in 1 pass</translation>
    </message>
    <message>
        <source>3 прохода</source>
        <translation>3 passes</translation>
    </message>
    <message>
        <source>в 3 прохода</source>
        <translation>in 3 passes</translation>
    </message>
    <message>
        <source>7 проходов</source>
        <translation>7 passes</translation>
    </message>
    <message>
        <source>в 7 проходов</source>
        <translation>in 7 passes</translation>
    </message>
    <message>
        <source>35 проходов</source>
        <translation>35 passes</translation>
    </message>
    <message>
        <source>в 35 проходов</source>
        <translation>in 35 passes</translation>
    </message>
</context>
<context>
    <name>nirvok::QtFrontEnd</name>
    <message>
        <source>Все</source>
        <translation>All</translation>
    </message>
</context>
<context>
    <name>nirvok::TForm1</name>
    <message>
        <source>Сохранить отчёт…</source>
        <translation>Save report…</translation>
    </message>
    <message>
        <source>Перетащите сюда файлы или папки для удаления</source>
        <translation>Drop files or folders to destroy here</translation>
    </message>
    <message>
        <source>Будьте внимательны и осторожны при удалении информации!</source>
        <translation>Be careful and attentive when destroying data!</translation>
    </message>
    <message>
        <source>Удаление успешно завершено.</source>
        <translation>Destruction completed successfully.</translation>
    </message>
    <message>
        <source>Ошибка удаления. Err# -1</source>
        <translation>Destruction failed. Err# -1</translation>
    </message>
    <message>
        <source>Отменено пользователем.</source>
        <translation>Cancelled by the user.</translation>
    </message>
    <message>
        <source>Нирвок 2.2</source>
        <translation>Nirvok 2.2</translation>
    </message>
    <message>
        <source>Сп&amp;исок удаляемой информации:</source>
        <translation>Data &amp;to destroy:</translation>
    </message>
    <message>
        <source>Всего будет удалено:</source>
        <translation>To be destroyed:</translation>
    </message>
    <message>
        <source> Алгоритм удаления </source>
        <translation> Algorithm </translation>
    </message>
    <message>
        <source>Уда&amp;лить</source>
        <translation>&amp;Shred</translation>
    </message>
    <message>
        <source>Загрузить список файлов</source>
        <translation>Load a list of files</translation>
    </message>
    <message>
        <source>Alt+З</source>
        <translation>Alt+L</translation>
    </message>
    <message>
        <source>Alt+Т</source>
        <translation>Alt+P</translation>
    </message>
    <message>
        <source>&amp;Очистка дисков</source>
        <translation>&amp;Wipe free space</translation>
    </message>
    <message>
        <source>Сп&amp;равка</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл %1: %2</source>
        <translation>Cannot read the file %1: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; - недопустимое целое значение (файл %2)</source>
        <translation>&apos;%1&apos; is not a valid whole number (file %2)</translation>
    </message>
    <message>
        <source>Идёт удаление. Остановить его и закрыть программу?<byte value="xd"/>
Текущий элемент будет прерван, следующие не будут удалены.</source>
        <translation>A run is going on. Stop it and close the program?<byte value="xd"/>
The current item will be cancelled, the next ones will not be destroyed.</translation>
    </message>
    <message numerus="yes">
        <source>Файлов и папок: %n</source>
        <translation>
            <numerusform>%n file/folder</numerusform>
            <numerusform>%n files/folders</numerusform>
        </translation>
    </message>
    <message>
        <source>Не удалось открыть список %1: %2</source>
        <translation>Cannot open the list %1: %2</translation>
    </message>
    <message>
        <source>Список %1 отклонён целиком: %2</source>
        <translation>The list %1 is refused whole: %2</translation>
    </message>
    <message>
        <source>Список файлов - txt (*.txt);;Список файлов - lst (*.lst)</source>
        <translation>List of files - txt (*.txt);;List of files - lst (*.lst)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; - недопустимое целое значение</source>
        <translation>&apos;%1&apos; is not a valid whole number</translation>
    </message>
    <message>
        <source>Корневая папка системы не удаляется: %1</source>
        <translation>The root folder of the system is never destroyed: %1</translation>
    </message>
    <message>
        <source>Папки «.» и «..» не удаляются: %1</source>
        <translation>The folders &apos;.&apos; and &apos;..&apos; are never destroyed: %1</translation>
    </message>
    <message>
        <source>Нирвок</source>
        <translation>Nirvok</translation>
    </message>
    <message>
        <source>Перезапись на месте не может ручаться, что уничтожит все копии данных этих элементов:</source>
        <translation>Overwriting in place cannot promise to destroy every copy of the data of these items:</translation>
    </message>
    <message>
        <source>Продолжить удаление?</source>
        <translation>Go on with the destruction?</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Удалить из списка</source>
        <translation>&amp;Remove from the list</translation>
    </message>
    <message>
        <source>&amp;Очистить список</source>
        <translation>&amp;Clear the list</translation>
    </message>
    <message>
        <source>Уничтожено: %1</source>
        <translation>Destroyed: %1</translation>
    </message>
    <message>
        <source>Не уничтожено: %1 — %2</source>
        <translation>Not destroyed: %1 — %2</translation>
    </message>
    <message>
        <source>Прервано: %1 — %2</source>
        <translation>Stopped: %1 — %2</translation>
    </message>
    <message>
        <source>Не тронуто: %1 — удаление остановлено раньше</source>
        <translation>Left alone: %1 — the run stopped before it</translation>
    </message>
    <message>
        <source>Список для следующего удаления:</source>
        <translation>Listed for the next run:</translation>
    </message>
    <message>
        <source>Не найдено, в список не внесено:
%1</source>
        <translation>Not found, not listed:
%1</translation>
    </message>
    <message>
        <source>В список добавлены элементы из другой программы, после того как вы его меняли.</source>
        <translation>Another program added items to the list since you last changed it.</translation>
    </message>
    <message numerus="yes">
        <source>… и ещё %n</source>
        <translation>
            <numerusform>… and %n more</numerusform>
            <numerusform>… and %n more</numerusform>
        </translation>
    </message>
    <message>
        <source>Файлов: %1, папок: %2, всего %3.</source>
        <translation>Files: %1, folders: %2, %3 in all.</translation>
    </message>
    <message>
        <source>Не всё удалось просмотреть: уничтожено будет не меньше.</source>
        <translation>Not everything could be looked into: at least this much will be destroyed.</translation>
    </message>
    <message numerus="yes">
        <source>Уничтожить без возможности восстановления? Элементов: %n</source>
        <translation>
            <numerusform>Destroy %n item beyond recovery?</numerusform>
            <numerusform>Destroy %n items beyond recovery?</numerusform>
        </translation>
    </message>
    <message>
        <source>Уничтожить</source>
        <translation>Destroy</translation>
    </message>
    <message>
        <source>Открыто новое окно Нирвок.
%1</source>
        <translation>A new Nirvok window was opened.
%1</translation>
    </message>
    <message>
        <source>Открыто новое окно: %1</source>
        <translation>A new window was opened: %1</translation>
    </message>
    <message>
        <source>Пути не переданы открытому окну: %1</source>
        <translation>The paths were not handed over to the open window: %1</translation>
    </message>
    <message>
        <source>Пути из других запусков не попадут в это окно: %1</source>
        <translation>Paths from other starts will not reach this window: %1</translation>
    </message>
    <message>
        <source>Пути не переданы уже открытому окну Нирвок, поэтому открыто это окно.
%1</source>
        <translation>The paths were not handed over to the Nirvok window that is open already, so this window was opened.
%1</translation>
    </message>
</context>
<context>
    <name>nirvok::HandOver</name>
    <message>
        <source>%1 не является сокетом: его не трогаем.</source>
        <translation>%1 is not a socket: it is left alone.</translation>
    </message>
    <message>
        <source>Нет папки для сокета: переменная XDG_RUNTIME_DIR не задана или папка недоступна.</source>
        <translation>No folder for the socket: XDG_RUNTIME_DIR is not set or the folder cannot be used.</translation>
    </message>
    <message>
        <source>Не удалось соединиться с %1: %2</source>
        <translation>Cannot connect to %1: %2</translation>
    </message>
    <message>
        <source>Окно Нирвок, открытое раньше, не ответило вовремя.</source>
        <translation>The Nirvok window that is open already did not answer in time.</translation>
    </message>
    <message>
        <source>Не удалось занять %1.</source>
        <translation>Cannot take %1.</translation>
    </message>
    <message>
        <source>Не удалось открыть сокет %1: %2</source>
        <translation>Cannot open the socket %1: %2</translation>
    </message>
    <message>
        <source>Не удалось удалить брошенный сокет %1.</source>
        <translation>Cannot remove the abandoned socket %1.</translation>
    </message>
</context>
<context>
    <name>nirvok::TForm2</name>
    <message>
        <source>Сохранить отчёт…</source>
        <translation>Save report…</translation>
    </message>
    <message>
        <source>Зачистка свободного места на диске от остаточных данных, для предотвращения их возможного восстановления. Не затрагивает и не стирает пользовательские данные.

Процедура может занимать до нескольких часов в зависимости от размера диска и его быстродействия.

Не рекомендуется проводить процедуру для SSD-дисков!</source>
        <translation>Wipes what deleted files left in the free space of a disk, so that it cannot be brought back. It does not touch or erase the user&apos;s data.

The wipe can take up to several hours, depending on the size of the disk and its speed.

The wipe is not recommended for SSDs!</translation>
    </message>
    <message>
        <source>Очистка дисков</source>
        <translation>Wipe free space</translation>
    </message>
    <message>
        <source>&amp;Укажите диск:</source>
        <translation>&amp;Choose a disk:</translation>
    </message>
    <message>
        <source>&amp;Очистить</source>
        <translation>&amp;Wipe</translation>
    </message>
    <message>
        <source>О&amp;тмена</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Очи&amp;стить</source>
        <translation>W&amp;ipe</translation>
    </message>
    <message>
        <source>Точка монтирования</source>
        <translation>Mount point</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Тип</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Свободно</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>неизвестно</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1 — %2, %3</source>
        <translation>%1 — %2, %3</translation>
    </message>
    <message>
        <source>Размер: %1, свободно: %2</source>
        <translation>Size: %1, free: %2</translation>
    </message>
    <message>
        <source>Очистка работает в папке %1</source>
        <translation>The wipe works in the folder %1</translation>
    </message>
    <message>
        <source>Очистка завершена успешно!</source>
        <translation>The wipe completed successfully!</translation>
    </message>
    <message>
        <source>Очистка не выполнена.</source>
        <translation>The wipe failed.</translation>
    </message>
    <message>
        <source>Очистка не выполнена: %1</source>
        <translation>The wipe failed: %1</translation>
    </message>
    <message>
        <source>Очистка отменена пользователем!</source>
        <translation>The wipe was cancelled by the user!</translation>
    </message>
    <message>
        <source>Нирвок</source>
        <translation>Nirvok</translation>
    </message>
</context>
<context>
    <name>nirvok::TForm3</name>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>nirvok::ProgressWindow</name>
    <message>
        <source>Примерное время работы:</source>
        <translation>Estimated time left:</translation>
    </message>
    <message>
        <source>&amp;Отмена</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>nirvok::Certificate</name>
    <message>
        <source>Свободное место: %1</source>
        <translation>Free space: %1</translation>
    </message>
    <message>
        <source>Сохранить отчёт…</source>
        <translation>Save report…</translation>
    </message>
    <message>
        <source>Акт для подписи - pdf (*.pdf)</source>
        <translation>Certificate to sign - pdf (*.pdf)</translation>
    </message>
    <message>
        <source>Отчёт - json (*.json)</source>
        <translation>Report - json (*.json)</translation>
    </message>
    <message>
        <source>Акт уничтожения данных</source>
        <translation>Certificate of data destruction</translation>
    </message>
    <message>
        <source>Программа</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Начало и конец</source>
        <translation>Started and ended</translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Компьютер</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>Метод</source>
        <translation>Method</translation>
    </message>
    <message numerus="yes">
        <source>проходов: %n</source>
        <translation>
            <numerusform>%n pass</numerusform>
            <numerusform>%n passes</numerusform>
        </translation>
    </message>
    <message>
        <source>Элементы</source>
        <translation>Items</translation>
    </message>
    <message>
        <source>Путь</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>Носитель</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>Итог</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Предупреждения</source>
        <translation>Warnings</translation>
    </message>
    <message>
        <source>Заключение</source>
        <translation>Claim</translation>
    </message>
    <message>
        <source>Ф. И. О.</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Подпись</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>отчёт повреждён</source>
        <translation>the report is damaged</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>файл не удалось создать</source>
        <translation>the file could not be made</translation>
    </message>
    <message>
        <source>файл не удалось записать</source>
        <translation>the file could not be written</translation>
    </message>
</context>
</TS>
