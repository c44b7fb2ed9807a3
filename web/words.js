// The page's words in the game's eleven languages (the codes the language popup offers, in its order),
// English for any other. One table: the exit dialog, the end card, loading, the second tab's note and the
// names a screen reader reads.
'use strict';

window.panipuriWords = {
  en: { quit: 'Quit the game?', yes: 'Yes', no: 'No', loading: 'Loading…', thanks: 'Thank you for playing!',
        again: 'Play again', secondTab: 'The game is open in another tab: this one plays without saving.',
        fullScreen: 'Full screen', game: 'Pani Puri, a cooking game', stopped: 'The game stopped.' },
  ar: { quit: 'هل تريد الخروج من اللعبة؟', yes: 'نعم', no: 'لا', loading: 'جارٍ التحميل…',
        thanks: 'شكرًا على اللعب!', again: 'العب مرة أخرى',
        secondTab: 'اللعبة مفتوحة في علامة تبويب أخرى: هذه تلعب دون حفظ.', fullScreen: 'ملء الشاشة',
        game: 'باني بوري، لعبة طبخ', stopped: 'توقفت اللعبة.' },
  zh: { quit: '要退出游戏吗？', yes: '是', no: '否', loading: '加载中…', thanks: '谢谢你来玩！', again: '再玩一次',
        secondTab: '游戏已在另一个标签页中打开：这里玩的进度不会保存。', fullScreen: '全屏',
        game: '印度脆球，烹饪游戏', stopped: '游戏已停止。' },
  fr: { quit: 'Quitter le jeu ?', yes: 'Oui', no: 'Non', loading: 'Chargement…', thanks: 'Merci d’avoir joué !',
        again: 'Rejouer', secondTab: 'Le jeu est ouvert dans un autre onglet : celui-ci joue sans enregistrer.',
        fullScreen: 'Plein écran', game: 'Pani Puri, un jeu de cuisine', stopped: 'Le jeu s’est arrêté.' },
  de: { quit: 'Spiel beenden?', yes: 'Ja', no: 'Nein', loading: 'Wird geladen…', thanks: 'Danke fürs Spielen!',
        again: 'Nochmal spielen', secondTab: 'Das Spiel ist in einem anderen Tab offen: dieser spielt ohne zu speichern.',
        fullScreen: 'Vollbild', game: 'Pani Puri, ein Kochspiel', stopped: 'Das Spiel wurde beendet.' },
  hi: { quit: 'क्या खेल बंद करें?', yes: 'हाँ', no: 'नहीं', loading: 'लोड हो रहा है…', thanks: 'खेलने के लिए धन्यवाद!',
        again: 'फिर से खेलें', secondTab: 'खेल दूसरे टैब में खुला है: यह टैब बिना सहेजे खेलता है।',
        fullScreen: 'पूरी स्क्रीन', game: 'पानी पूरी, खाना बनाने का खेल', stopped: 'खेल रुक गया।' },
  pt: { quit: 'Sair do jogo?', yes: 'Sim', no: 'Não', loading: 'Carregando…', thanks: 'Obrigado por jogar!',
        again: 'Jogar de novo', secondTab: 'O jogo está aberto em outra aba: esta joga sem salvar.',
        fullScreen: 'Tela cheia', game: 'Pani Puri, um jogo de culinária', stopped: 'O jogo parou.' },
  ja: { quit: 'ゲームをやめますか？', yes: 'はい', no: 'いいえ', loading: '読み込み中…', thanks: 'あそんでくれてありがとう！',
        again: 'もういちど あそぶ', secondTab: 'ゲームは別のタブで開いています：このタブでは保存されません。',
        fullScreen: '全画面', game: 'パニプリ、料理ゲーム', stopped: 'ゲームが止まりました。' },
  ko: { quit: '게임을 끝낼까요?', yes: '예', no: '아니요', loading: '불러오는 중…', thanks: '함께 놀아 줘서 고마워요!',
        again: '다시 하기', secondTab: '게임이 다른 탭에 열려 있어요: 이 탭은 저장하지 않고 놀아요.',
        fullScreen: '전체 화면', game: '파니푸리, 요리 게임', stopped: '게임이 멈췄어요.' },
  ru: { quit: 'Выйти из игры?', yes: 'Да', no: 'Нет', loading: 'Загрузка…', thanks: 'Спасибо за игру!',
        again: 'Играть снова', secondTab: 'Игра открыта в другой вкладке: здесь она идёт без сохранения.',
        fullScreen: 'Во весь экран', game: 'Пани Пури, игра о кулинарии', stopped: 'Игра остановилась.' },
  es: { quit: '¿Salir del juego?', yes: 'Sí', no: 'No', loading: 'Cargando…', thanks: '¡Gracias por jugar!',
        again: 'Jugar otra vez', secondTab: 'El juego está abierto en otra pestaña: esta juega sin guardar.',
        fullScreen: 'Pantalla completa', game: 'Pani Puri, un juego de cocina', stopped: 'El juego se detuvo.' },
};
// The order of the language popup: the stored choice N is the N-th code.
window.panipuriLanguages = ['ar', 'zh', 'en', 'fr', 'de', 'hi', 'pt', 'ja', 'ko', 'ru', 'es'];
